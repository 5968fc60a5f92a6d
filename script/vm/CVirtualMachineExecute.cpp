// The interpreter loop of CVirtualMachine. Operands are decoded from the code bytes at every
// execution; there is no translation step. An instruction that starts at least the longest fixed
// instruction length before the end of the code has every fixed operand inside the code, which
// the position test that every instruction passes already shows: its operands are read directly.
// Only the last few instructions of a script, and string literals (whose length is data), go
// through the checked reader.
#include "script/vm/CVirtualMachine.h"

#include "base/math/Truncate.h"
#include "base/text/YDString.h"
#include "script/vm/CScriptDebugger.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"
#include "script/vm/ScriptCode.h"
#include "script/vm/ScriptDebugInfo.h"
#include "script/vm/ScriptStepContext.h"

#include <cstring>
#include <type_traits>

using namespace ScriptCode;

namespace
{
// Integer arithmetic of the scripts wraps at 32 bits, as the original machine's did.
int32_t Wrap(uint32_t v)
{
    return static_cast<int32_t>(v);
}

// A position after a jump. Out of the int range it becomes a position that no code has, so the
// next fetch fails instead of the sum wrapping back into the code.
int32_t JumpTarget(int32_t position, int32_t offset)
{
    const int64_t target = static_cast<int64_t>(position) + offset;
    return target < INT32_MIN || target > INT32_MAX ? INT32_MIN : static_cast<int32_t>(target);
}

bool IsPairType(int32_t type)
{
    return (type >= PairIntInt && type <= PairStructure) ||
           (type >= PairEngineStructure0 && type <= PairEngineStructureLast);
}

float IntAsFloat(int32_t v)
{
    return static_cast<float>(v);
}

// The longest instruction but string constants (STORE_STATE).
constexpr int64_t LongestFixedInstruction = 10;

// What one instruction's step gives when the run goes on; every result a run ends with is 0 or
// negative.
constexpr int32_t GoOn = 1;

// A fixed operand: read directly when the instruction lies wholly inside the code, else checked.
template <YDBase::BinaryValue T>
inline bool ReadOperand(const CodeReader& reader, bool inside, int64_t at, T& out)
{
    if (inside)
    {
        out = YDBase::LoadBE<T>(reader.Bytes(at));
        return true;
    }
    return reader.Read(at, out);
}

bool IsInPlaceType(int32_t type)
{
    return type == TypeInt || type == TypeFloat || type == TypeObject;
}

// The result of an instruction over two ints: logic, bits, shifts, arithmetic or a comparison;
// false for a division or modulo by zero.
[[gnu::always_inline]] inline bool IntPairResult(int32_t opcode, int32_t a, int32_t b, int32_t& r)
{
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const uint32_t shift = ub & 31u;
    switch (opcode)
    {
    case LOGICAL_AND: r = a != 0 && b != 0; break;
    case LOGICAL_OR: r = a != 0 || b != 0; break;
    case BITWISE_OR: r = a | b; break;
    case BITWISE_XOR: r = a ^ b; break;
    case BITWISE_AND: r = a & b; break;
    case SHIFT_LEFT: r = Wrap(ua << shift); break;
    // Rounds toward zero: the magnitude is shifted and the sign put back.
    case SHIFT_RIGHT: r = a >= 0 ? Wrap(ua >> shift) : Wrap(0u - ((0u - ua) >> shift)); break;
    case SHIFT_RIGHT_ARITHMETIC: r = a >> shift; break;
    case ADD: r = Wrap(ua + ub); break;
    case SUBTRACT: r = Wrap(ua - ub); break;
    case MULTIPLY: r = Wrap(ua * ub); break;
    case DIVIDE:
        if (b == 0)
            return false;
        // The one quotient that does not fit wraps to itself.
        r = b == -1 ? Wrap(0u - ua) : a / b;
        break;
    case MODULO:
        if (b == 0)
            return false;
        r = b == -1 ? 0 : a % b;
        break;
    case GREATER_OR_EQUAL: r = a >= b; break;
    case GREATER: r = a > b; break;
    case LESS: r = a < b; break;
    default: r = a <= b; break;
    }
    return true;
}

// A comparison of two floats (a NaN compares false with everything).
[[gnu::always_inline]] inline int32_t FloatComparison(int32_t opcode, float a, float b)
{
    return opcode == GREATER_OR_EQUAL ? a >= b : opcode == GREATER ? a > b : opcode == LESS ? a < b : a <= b;
}

// Single-precision arithmetic; false for a divisor exactly zero.
[[gnu::always_inline]] inline bool FloatArithmetic(int32_t opcode, float a, float b, float& r)
{
    switch (opcode)
    {
    case ADD: r = a + b; break;
    case SUBTRACT: r = a - b; break;
    case MULTIPLY: r = a * b; break;
    default:
        if (b == 0.0f)
            return false;
        r = a / b;
        break;
    }
    return true;
}

// An in-place cell copied as its type and its four value bytes. A value that an increment has just
// written with a 4-byte store is read back with a load of that width, which the processor forwards
// from the store; a load of the whole cell would wait until the store reached the cache, which in
// a counting loop costs about as much as the rest of the instruction.
[[gnu::always_inline]] inline void CopyInPlaceCell(CVirtualMachineCell& to, const CVirtualMachineCell& from)
{
    to.type = from.type;
    to.value.i = from.value.i;
}

// Whether two in-place cells hold equal values, by the upper cell's type.
[[gnu::always_inline]] inline bool InPlaceCellsEqual(const CVirtualMachineCell& upper, const CVirtualMachineCell& lower)
{
    return upper.type == TypeFloat ? upper.value.f == lower.value.f : upper.value.i == lower.value.i;
}
}

inline bool CVirtualMachine::PushInPlace(int32_t type, CVirtualMachineCellValue value)
{
    // The run's cell charge of the stack's own push, without the call.
    if (m_runCells < MaxRunCells && m_stack.PushIntoRoom(type, value))
    {
        ++m_runCells;
        return true;
    }
    return m_stack.PushOwned(type, value);
}

int32_t CVirtualMachine::Execute(int32_t& position, const uint8_t* code, int32_t codeLength,
                                 const ScriptStepContext* stepping)
{
    // Two loops, so that a run without a debugger pays nothing for stepping.
    return stepping ? ExecuteLoop<true>(position, code, codeLength, stepping)
                    : ExecuteLoop<false>(position, code, codeLength, nullptr);
}

template <bool Stepping>
int32_t CVirtualMachine::ExecuteLoop(int32_t& positionOut, const uint8_t* code, int32_t codeLength,
                                     const ScriptStepContext* stepping)
{
    // The position lives in a register while the loop runs and goes back to the caller however
    // the run ends.
    int32_t position = positionOut;
    struct PositionWriteBack
    {
        int32_t& out;
        const int32_t& value;
        ~PositionWriteBack() { out = value; }
    } writeBack{positionOut, position};
    const CodeReader reader(code, codeLength);
    CVirtualMachineStack& stack = m_stack;
    // Instructions starting at or before this position hold all their fixed operands.
    const int64_t wholeEnd = static_cast<int64_t>(reader.Length()) - LongestFixedInstruction;
    auto pushInt = [this](int32_t type, int32_t value)
                       __attribute__((always_inline)) { return PushInPlace(type, {.i = value}); };
    auto pushFloat = [this](float value) __attribute__((always_inline)) { return PushInPlace(TypeFloat, {.f = value}); };

    // Positions below this start a whole instruction; one unsigned test stands for the tests of
    // the end of the run, of the code's end and of the operands' bounds.
    const uint64_t wholeLimit = wholeEnd >= 0 ? static_cast<uint64_t>(wholeEnd) + 1 : 0;

    // The instruction count lives in a register too. It is stored for every instruction, so that
    // whatever an instruction calls sees the true count, and read back after the calls that run
    // instructions of their own (a command may run a script; the debugger steps this one).
    int32_t instructions = m_instructionCounter;

    // Object constant 0 is the calling object where the level has one; every other is -1.
    auto objectLiteral = [this](int32_t literal) __attribute__((always_inline)) {
        const bool self = literal == 0 && m_currentLevel >= 0 && m_callerKinds[m_currentLevel] == 1;
        return self ? m_callerIds[m_currentLevel] : -1;
    };

    // One instruction. `Inside` says that the instruction lies wholly inside the code, so that
    // its fixed operands are read directly; the two forms are made once each, so that the usual
    // form tests nothing per operand. GoOn, or what the run ends with.
    auto step = [&](auto insideTag) __attribute__((always_inline)) -> int32_t {
        constexpr bool inside = decltype(insideTag)::value;
        const int8_t opcode = static_cast<int8_t>(*reader.Bytes(position));
        const int32_t type = static_cast<int8_t>(*reader.Bytes(position + 1));

        // Operand readers: an operand outside the code ends the run.
        int32_t offset = 0;
        int16_t size16 = 0;

        switch (opcode)
        {
        case COPY_DOWN_TOP:
        case COPY_DOWN_BASE:
        {
            if (!ReadOperand(reader, inside, position + 2, offset) ||
                !ReadOperand(reader, inside, position + 6, size16))
                return ErrorPosition;
            const int64_t n = size16 / 4;
            const int64_t count = stack.GetCount();
            const int64_t target = (opcode == COPY_DOWN_TOP ? count : stack.GetBasePosition()) + offset / 4;
            if (n < 0 || target < 0 || n > count || target + n > count)
                return ErrorPop;
            for (int64_t i = 0; i < n; ++i)
            {
                const CVirtualMachineCell source = stack.GetCell(static_cast<int32_t>(count - n + i));
                CVirtualMachineCellValue copy;
                if (!stack.CopyValue(source.type, source.value, copy))
                    return ErrorPush;
                stack.AssignCell(static_cast<int32_t>(target + i), source.type, copy);
            }
            position += 8;
            break;
        }
        case PUSH_DEFAULT:
        {
            bool pushed = false;
            if (type == TypeInt || type == TypeObject)
                pushed = pushInt(type, type == TypeObject ? -1 : 0);
            else if (type == TypeFloat)
                pushed = pushInt(type, 0);
            else if (IsTextType(type))
                pushed = stack.ChargeText(0) && stack.PushOwned(type, {.s = new YDBase::YDString()});
            else if (IsEngineStructureType(type))
                pushed = stack.PushOwned(type, {.p = m_implementer ? m_implementer->CopyEngineStructure(
                                                                         type - TypeEngineStructure0, nullptr)
                                                                   : nullptr});
            else if (IsArrayType(type))
                pushed = stack.PushOwned(type, {.a = CVirtualMachineArray::NewStore(type, this)});
            else
                return ErrorTypeByte;
            if (!pushed)
                return ErrorPush;
            position += 2;
            break;
        }
        case COPY_TOP:
        case COPY_BASE:
        {
            if (!ReadOperand(reader, inside, position + 2, offset) ||
                !ReadOperand(reader, inside, position + 6, size16))
                return ErrorPosition;
            const int64_t n = size16 / 4;
            const int64_t count = stack.GetCount();
            const int64_t source = (opcode == COPY_TOP ? count : stack.GetBasePosition()) + offset / 4;
            if (n < 0 || source < 0 || source + n > count)
                return ErrorPop;
            for (int64_t i = 0; i < n; ++i)
            {
                const CVirtualMachineCell& cell = stack.GetCell(static_cast<int32_t>(source + i));
                if (!(IsInPlaceType(cell.type) ? PushInPlace(cell.type, cell.value)
                                               : stack.PushCopyOf(static_cast<int32_t>(source + i))))
                    return ErrorPush;
            }
            position += 8;
            break;
        }
        case CONSTANT:
        {
            if (type == TypeInt || type == TypeFloat || type == TypeObject)
            {
                int32_t literal = 0;
                if (!ReadOperand(reader, inside, position + 2, literal))
                    return ErrorPosition;
                if (type == TypeObject)
                    literal = objectLiteral(literal);
                if (!pushInt(type, literal))
                    return ErrorPush;
                position += 6;
            }
            else if (IsTextType(type))
            {
                uint16_t length = 0;
                if (!reader.Read(position + 2, length) || !reader.Contains(position + 4, length))
                    return ErrorPosition;
                // The literal ends at its first zero byte, as a narrow text does.
                const auto* bytes = reinterpret_cast<const char*>(reader.Bytes(position + 4));
                if (!stack.ChargeText(length) ||
                    !stack.PushOwned(type, {.s = new YDBase::YDString(bytes, static_cast<uint32_t>(length))}))
                    return ErrorPush;
                position += 4 + length;
            }
            else
            {
                return ErrorTypeByte;
            }
            break;
        }
        case CALL_COMMAND:
        {
            int16_t id = 0;
            uint8_t count = 0;
            if (!ReadOperand(reader, inside, position + 2, id) || !ReadOperand(reader, inside, position + 4, count))
                return ErrorPosition;
            if (!m_implementer)
                return ErrorNoImplementer;
            const int32_t result = m_implementer->RunCommand(id, count);
            instructions = m_instructionCounter;
            if (result < 0)
                return result;
            position += 5;
            if (m_debuggerBreak)
            {
                m_debuggerBreak = 0;
                int32_t resumeAt = position;
                const int32_t debugged = EnterDebugger(resumeAt);
                instructions = m_instructionCounter;
                position = resumeAt;
                if (debugged < 0)
                    return debugged;
            }
            break;
        }
        case LOGICAL_AND:
        case LOGICAL_OR:
        case BITWISE_OR:
        case BITWISE_XOR:
        case BITWISE_AND:
        case SHIFT_LEFT:
        case SHIFT_RIGHT:
        case SHIFT_RIGHT_ARITHMETIC:
        case MODULO:
        {
            if (type != PairIntInt)
                return ErrorTypeByte;
            int32_t b = 0;
            int32_t a = 0;
            if (!stack.PopInt(TypeInt, b) || !stack.PopInt(TypeInt, a))
                return ErrorPop;
            int32_t r = 0;
            if (!IntPairResult(opcode, a, b, r))
                return ErrorDivision;
            if (!pushInt(TypeInt, r))
                return ErrorPush;
            position += 2;
            break;
        }
        case EQUAL:
        case NOT_EQUAL:
        {
            if (!IsPairType(type))
                return ErrorTypeByte;
            int32_t bytes = 4;
            int32_t length = 2;
            if (type == PairStructure)
            {
                if (!ReadOperand(reader, inside, position + 2, size16))
                    return ErrorPosition;
                bytes = size16;
                length = 4;
            }
            const int32_t n = bytes / 4;
            const int32_t count = stack.GetCount();
            if (n < 0 || count < 2 * n)
                return ErrorPop;
            bool equal = true;
            for (int32_t i = 0; i < n && equal; ++i)
            {
                const CVirtualMachineCell& upper = stack.GetCell(count - 1 - i);
                const CVirtualMachineCell& lower = stack.GetCell(count - 1 - n - i);
                // The upper cell's type decides; a lower cell that does not hold a value of that
                // kind is simply unequal.
                if (IsInPlaceType(upper.type))
                    equal = IsInPlaceType(lower.type) && InPlaceCellsEqual(upper, lower);
                else if (IsTextType(upper.type))
                {
                    const YDBase::YDString empty;
                    equal = IsTextType(lower.type) && (upper.value.s ? *upper.value.s : empty)
                                                          .EqualsNoCase(lower.value.s ? *lower.value.s : empty);
                }
                else if (IsEngineStructureType(upper.type))
                {
                    if (!m_implementer)
                        return ErrorNoImplementer;
                    equal = lower.type == upper.type &&
                            m_implementer->CompareEngineStructure(upper.type - TypeEngineStructure0, upper.value.p,
                                                                  lower.value.p) != 0;
                }
                else
                    return ErrorCompare;
            }
            stack.SetCount(count - 2 * n);
            if (!pushInt(TypeInt, (opcode == EQUAL) == equal ? 1 : 0))
                return ErrorPush;
            position += length;
            break;
        }
        case GREATER_OR_EQUAL:
        case GREATER:
        case LESS:
        case LESS_OR_EQUAL:
        {
            int32_t r = 0;
            if (type == PairIntInt)
            {
                int32_t b = 0;
                int32_t a = 0;
                if (!stack.PopInt(TypeInt, b) || !stack.PopInt(TypeInt, a))
                    return ErrorPop;
                IntPairResult(opcode, a, b, r);
            }
            else if (type == PairFloatFloat)
            {
                float b = 0;
                float a = 0;
                if (!stack.PopFloat(b) || !stack.PopFloat(a))
                    return ErrorPop;
                r = FloatComparison(opcode, a, b);
            }
            else
                return ErrorTypeByte;
            if (!pushInt(TypeInt, r))
                return ErrorPush;
            position += 2;
            break;
        }
        case ADD:
        case SUBTRACT:
        case MULTIPLY:
        case DIVIDE:
        {
            if (type == PairIntInt)
            {
                int32_t b = 0;
                int32_t a = 0;
                if (!stack.PopInt(TypeInt, b) || !stack.PopInt(TypeInt, a))
                    return ErrorPop;
                int32_t r = 0;
                if (!IntPairResult(opcode, a, b, r))
                    return ErrorDivision;
                if (!pushInt(TypeInt, r))
                    return ErrorPush;
            }
            else if (type == PairFloatFloat || type == PairIntFloat || type == PairFloatInt)
            {
                float b = 0;
                float a = 0;
                int32_t i = 0;
                if (type == PairFloatInt ? !stack.PopInt(TypeInt, i) : !stack.PopFloat(b))
                    return ErrorPop;
                if (type == PairFloatInt)
                    b = IntAsFloat(i);
                if (type == PairIntFloat ? !stack.PopInt(TypeInt, i) : !stack.PopFloat(a))
                    return ErrorPop;
                if (type == PairIntFloat)
                    a = IntAsFloat(i);
                float r = 0;
                if (!FloatArithmetic(opcode, a, b, r))
                    return ErrorDivision;
                if (!pushFloat(r))
                    return ErrorPush;
            }
            else if (type == PairStringString && opcode == ADD)
            {
                const int32_t count = stack.GetCount();
                if (count < 2 || stack.GetCellType(count - 1) != TypeString || stack.GetCellType(count - 2) != TypeString)
                    return ErrorPop;
                YDBase::YDString* left = stack.GetCell(count - 2).value.s;
                const YDBase::YDString* right = stack.GetCell(count - 1).value.s;
                const uint32_t rightLength = right ? right->Length() : 0;
                const uint64_t leftLength = left ? left->Length() : 0;
                if (!stack.ChargeText(leftLength + rightLength))
                    return ErrorPush;
                if (!left)
                {
                    left = new YDBase::YDString();
                    stack.AssignCell(count - 2, TypeString, {.s = left});
                }
                if (right)
                    *left += *right;
                stack.SetCount(count - 1);
            }
            else if (type == PairVectorVector && (opcode == ADD || opcode == SUBTRACT))
            {
                float b[3];
                float a[3];
                if (!stack.PopFloat(b[2]) || !stack.PopFloat(b[1]) || !stack.PopFloat(b[0]) ||
                    !stack.PopFloat(a[2]) || !stack.PopFloat(a[1]) || !stack.PopFloat(a[0]))
                    return ErrorPop;
                for (int k = 0; k < 3; ++k)
                    if (!pushFloat(opcode == ADD ? a[k] + b[k] : a[k] - b[k]))
                        return ErrorPush;
            }
            else if ((type == PairVectorFloat || type == PairFloatVector) && (opcode == MULTIPLY || opcode == DIVIDE))
            {
                float v[3];
                float f = 0;
                if (type == PairVectorFloat)
                {
                    if (!stack.PopFloat(f) || !stack.PopFloat(v[2]) || !stack.PopFloat(v[1]) || !stack.PopFloat(v[0]))
                        return ErrorPop;
                }
                else if (!stack.PopFloat(v[2]) || !stack.PopFloat(v[1]) || !stack.PopFloat(v[0]) || !stack.PopFloat(f))
                    return ErrorPop;
                if (opcode == DIVIDE)
                {
                    if (f == 0.0f)
                        return ErrorDivision;
                    const float reciprocal = 1.0f / f;
                    for (float& c : v)
                        c *= reciprocal;
                }
                else
                {
                    for (float& c : v)
                        c *= f;
                }
                for (const float c : v)
                    if (!pushFloat(c))
                        return ErrorPush;
            }
            else
            {
                // Including the vector forms that would leave the stack unbalanced: no compiled
                // script relies on an instruction that pops its operands and pushes nothing.
                return ErrorTypeByte;
            }
            position += 2;
            break;
        }
        case NEGATE:
        {
            if (type == TypeInt)
            {
                int32_t a = 0;
                if (!stack.PopInt(TypeInt, a))
                    return ErrorPop;
                if (!pushInt(TypeInt, Wrap(0u - static_cast<uint32_t>(a))))
                    return ErrorPush;
            }
            else if (type == TypeFloat)
            {
                float a = 0;
                if (!stack.PopFloat(a))
                    return ErrorPop;
                if (!pushFloat(-a))
                    return ErrorPush;
            }
            else
                return ErrorTypeByte;
            position += 2;
            break;
        }
        case COMPLEMENT:
        case LOGICAL_NOT:
        {
            if (type != TypeInt)
                return ErrorTypeByte;
            int32_t a = 0;
            if (!stack.PopInt(TypeInt, a))
                return ErrorPop;
            if (!pushInt(TypeInt, opcode == COMPLEMENT ? ~a : a == 0))
                return ErrorPush;
            position += 2;
            break;
        }
        case MOVE_STACK_TOP:
        {
            if (!ReadOperand(reader, inside, position + 2, offset))
                return ErrorPosition;
            const int64_t count = static_cast<int64_t>(stack.GetCount()) + offset / 4;
            if (count < 0)
                return ErrorPop;
            if (count < stack.GetCount())
                stack.SetCount(static_cast<int32_t>(count));
            position += 6;
            break;
        }
        case STORE_STATE_ALL:
        case STORE_STATE_ALL_ALTERNATE:
            m_resumePosition = JumpTarget(position, type);
            m_localBlockSize = 0;
            m_globalBlockSize = 0;
            position += 2;
            break;
        case STORE_STATE:
        {
            int32_t global = 0;
            int32_t local = 0;
            if (!ReadOperand(reader, inside, position + 2, global) || !ReadOperand(reader, inside, position + 6, local))
                return ErrorPosition;
            m_resumePosition = JumpTarget(position, type);
            m_globalBlockSize = global;
            m_localBlockSize = local;
            position += 10;
            break;
        }
        case JUMP:
            if (!ReadOperand(reader, inside, position + 2, offset))
                return ErrorPosition;
            position = JumpTarget(position, offset);
            break;
        case CALL:
            if (!ReadOperand(reader, inside, position + 2, offset))
                return ErrorPosition;
            if (m_returnDepth + 1 >= ReturnStackSize)
                return ErrorPush;
            m_returnStack[m_returnDepth++] = position + 6;
            m_frameCounts[m_returnDepth] = stack.GetCount();
            position = JumpTarget(position, offset);
            break;
        case JUMP_IF_ZERO:
        case JUMP_IF_NOT_ZERO:
        {
            if (!ReadOperand(reader, inside, position + 2, offset))
                return ErrorPosition;
            int32_t a = 0;
            if (!stack.PopInt(TypeInt, a))
                return ErrorPop;
            position = (a == 0) == (opcode == JUMP_IF_ZERO) ? JumpTarget(position, offset) : position + 6;
            break;
        }
        case RETURN:
            if (m_returnDepth <= 0)
                return ErrorPop;
            position = m_returnStack[--m_returnDepth];
            break;
        case CUT_BLOCK:
        {
            int16_t blockBytes = 0;
            int16_t keepOffsetBytes = 0;
            int16_t keepBytes = 0;
            if (!ReadOperand(reader, inside, position + 2, blockBytes) ||
                !ReadOperand(reader, inside, position + 4, keepOffsetBytes) ||
                !ReadOperand(reader, inside, position + 6, keepBytes))
                return ErrorPosition;
            const int32_t b = blockBytes / 4;
            const int32_t o = keepOffsetBytes / 4;
            const int32_t k = keepBytes / 4;
            const int32_t count = stack.GetCount();
            if (b < 0 || o < 0 || k < 0 || b > count || o + k > b)
                return ErrorPop;
            const int32_t bottom = count - b;
            if (o + k < b)
                stack.SetCount(bottom + o + k);
            if (o > 0)
            {
                for (int32_t i = 0; i < k; ++i)
                {
                    const CVirtualMachineCell kept = stack.GetCell(bottom + o + i);
                    stack.AssignCell(bottom + i, kept.type, kept.value);
                    // The value moved down; the cell it left no longer owns it.
                    stack.GetCell(bottom + o + i).type = 0;
                }
                stack.SetCount(bottom + k);
            }
            position += 8;
            break;
        }
        case DECREMENT_TOP_RELATIVE:
        case INCREMENT_TOP_RELATIVE:
        case DECREMENT_BASE_RELATIVE:
        case INCREMENT_BASE_RELATIVE:
        {
            if (!ReadOperand(reader, inside, position + 2, offset))
                return ErrorPosition;
            if (type == TypeInt)
            {
                const bool top = opcode == DECREMENT_TOP_RELATIVE || opcode == INCREMENT_TOP_RELATIVE;
                const int64_t cell = (top ? stack.GetCount() : stack.GetBasePosition()) + static_cast<int64_t>(offset / 4);
                if (cell < 0 || cell >= stack.GetCount())
                    return ErrorPop;
                CVirtualMachineCell& c = stack.GetCell(static_cast<int32_t>(cell));
                if (c.type == TypeInt)
                {
                    const bool up = opcode == INCREMENT_TOP_RELATIVE || opcode == INCREMENT_BASE_RELATIVE;
                    const uint32_t v = static_cast<uint32_t>(c.value.i);
                    c.value.i = Wrap(up ? v + 1u : v - 1u);
                }
            }
            position += 6;
            break;
        }
        case SAVE_BASE:
            if (!pushInt(TypeInt, stack.GetBasePosition()))
                return ErrorPush;
            stack.SetBasePosition(stack.GetCount() - 1);
            position += 2;
            break;
        case RESTORE_BASE:
        {
            int32_t base = 0;
            if (!stack.PopInt(TypeInt, base))
                return ErrorPop;
            // A base outside the stack would make every base-relative access and every stored
            // situation's global block read cells that do not exist: it is bad byte code.
            if (base < 0 || base > stack.GetCount())
                return ErrorPop;
            stack.SetBasePosition(base);
            position += 2;
            break;
        }
        case NO_OPERATION:
            position += 2;
            break;
        case DELAY_SITUATION:
        {
            float seconds = 0;
            if (!stack.PopFloat(seconds))
                return ErrorPop;
            if (!m_implementer)
                return ErrorNoImplementer;
            CVirtualMachineScript* situation = CaptureSituation();
            if (!situation)
                return ErrorPush;
            if (m_implementer->DelaySituation(situation, seconds) != 0)
                m_cleanUp = false;
            else
                DeleteSituation(situation);
            position += 2;
            break;
        }
        case SITUATION_STEP:
        {
            int32_t t = 0;
            if (!stack.PopInt(TypeInt, t))
                return ErrorPop;
            if (!m_implementer)
                return ErrorNoImplementer;
            const int32_t t2 = Wrap(static_cast<uint32_t>(t) + static_cast<uint32_t>(m_implementer->GetSituationStep()));
            if (!pushInt(TypeInt, t2))
                return ErrorPush;
            CVirtualMachineScript* situation = CaptureSituation();
            if (!situation)
                return ErrorPush;
            if (m_implementer->ScheduleSituationStep(situation, t2) == 0)
            {
                DeleteSituation(situation);
                return 0;
            }
            if (!m_implementer->IsSituationStepLimitReached())
            {
                m_cleanUp = false;
                if (!pushInt(TypeInt, 0))
                    return ErrorPush;
            }
            else
            {
                DeleteSituation(situation);
                if (!pushInt(TypeInt, 1))
                    return ErrorPush;
            }
            position += 2;
            break;
        }
        case STORE_ELEMENT_TOP:
        case STORE_ELEMENT_BASE:
        case LOAD_ELEMENT_TOP:
        case LOAD_ELEMENT_BASE:
        {
            if (!ReadOperand(reader, inside, position + 2, offset) ||
                !ReadOperand(reader, inside, position + 6, size16))
                return ErrorPosition;
            const bool top = opcode == STORE_ELEMENT_TOP || opcode == LOAD_ELEMENT_TOP;
            const int64_t arrayCell = (top ? stack.GetCount() : stack.GetBasePosition()) + static_cast<int64_t>(offset / 4);
            const int32_t n = size16 / 4;
            if (arrayCell < 0 || n < 0)
                return ErrorPop;
            int32_t index = 0;
            if (!stack.PopInt(TypeInt, index))
                return ErrorPop;
            const int32_t cell = arrayCell > INT32_MAX ? INT32_MAX : static_cast<int32_t>(arrayCell);
            const int32_t result = opcode == STORE_ELEMENT_TOP || opcode == STORE_ELEMENT_BASE
                                       ? stack.StoreArrayElement(stack.GetCount() - n, cell, static_cast<uint32_t>(index))
                                       : stack.LoadArrayElement(cell, stack.GetCount(), static_cast<uint32_t>(index));
            if (result < 0)
                return ErrorPush;
            if (result == 0)
                return ErrorIndex;
            position += 8;
            break;
        }
        case STOP:
            return 0;
        case SET_SITUATION_STEP_LIMIT:
        {
            int32_t a = 0;
            float f = 0;
            if (!stack.PopInt(TypeInt, a) || !stack.PopFloat(f))
                return ErrorPop;
            if (!m_implementer)
                return ErrorNoImplementer;
            m_implementer->SetSituationStepLimit(Math::TruncateToInt(static_cast<double>(f) * 1000.0));
            if (!pushInt(TypeInt, a))
                return ErrorPush;
            position += 2;
            break;
        }
        default:
            return ErrorOpcode;
        }
        return GoOn;
    };

    // The top of the stack, the run's cell charge and the instruction count live in locals while
    // the loop runs the usual forms of the commonest instructions below: whole instructions over
    // cells that hold their value in place (int, float, object), which call nothing, copy nothing
    // and need no room the stack does not have. Anything else, and every case of these that would
    // fail, goes through `step` as it stands, with the locals stored first and read back after it,
    // so that its result and error code are those of the one general form.
    CVirtualMachineCell* cells = stack.m_cells;
    int64_t count = stack.m_count;
    int64_t capacity = stack.m_capacity;
    uint64_t runCells = m_runCells;
    auto storeLocals = [&]() __attribute__((always_inline)) {
        stack.m_count = static_cast<int32_t>(count);
        m_runCells = runCells;
        m_instructionCounter = instructions;
    };
    auto loadLocals = [&]() __attribute__((always_inline)) {
        cells = stack.m_cells;
        count = stack.m_count;
        capacity = stack.m_capacity;
        runCells = m_runCells;
        instructions = m_instructionCounter;
    };
    // Room for n more cells that the run may still charge.
    auto hasRoom = [&](int64_t n) __attribute__((always_inline)) {
        return count + n <= capacity && runCells + static_cast<uint64_t>(n) <= MaxRunCells;
    };
    auto topIs = [&](int64_t depth, int32_t type) __attribute__((always_inline)) {
        return count >= depth && cells[count - depth].type == type;
    };
    // Cells [first, first + n) all hold their value in place.
    auto allInPlace = [&](int64_t first, int64_t n) __attribute__((always_inline)) {
        for (int64_t i = first; i < first + n; ++i)
            if (!IsInPlaceType(cells[i].type))
                return false;
        return true;
    };
    // An instruction that is not whole, the end of the run, a bad position; with the debugger,
    // every instruction.
    auto generalStep = [&]() __attribute__((always_inline)) -> int32_t {
        storeLocals();
        if (position == -1)
            return 0;
        if constexpr (Stepping)
        {
            const int32_t line = stepping->info->LineStartingAt(position);
            if (line != 0 && line != stepping->startLine && (!stepping->stepOver || m_returnDepth <= stepping->startDepth))
                return 0;
        }
        if (position < 0 || static_cast<int64_t>(position) + 1 >= reader.Length())
            return ErrorPosition;
        m_instructionCounter = ++instructions;
        if (instructions >= InstructionBudget)
            return ErrorBudget;
        const int32_t result = step(std::false_type{});
        loadLocals();
        return result;
    };

    if constexpr (Stepping)
    {
        for (;;)
        {
            const int32_t result = generalStep();
            if (result != GoOn)
                return result;
        }
    }
    else
    {
        // Each form ends with its own dispatch of the next instruction, so that the processor
        // predicts each jump from the instruction before it.
        static const void* const forms[256] = {
            &&general, &&copyDown, &&general, &&copy, &&constant, &&general, &&intPair, &&intPair,
            &&intPair, &&intPair, &&intPair, &&equality, &&equality, &&pair, &&pair, &&pair,
            &&pair, &&intPair, &&intPair, &&intPair, &&pair, &&pair, &&pair, &&pair,
            &&intPair, &&negate, &&intUnary, &&moveTop, &&general, &&jump, &&call, &&jumpIf,
            &&ret, &&general, &&intUnary, &&step, &&step, &&jumpIf, &&copyDown, &&copy,
            &&step, &&step, &&saveBase, &&restoreBase, &&general, &&noOperation, &&general, &&general,
            &&general, &&general, &&general, &&general, &&general, &&general, &&general,
#define QM_VM_GENERAL8 &&general, &&general, &&general, &&general, &&general, &&general, &&general, &&general,
            // Bytes above the last opcode: the general form reports them.
            &&general, QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8
            QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8
            QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8
            QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8 QM_VM_GENERAL8
            QM_VM_GENERAL8 QM_VM_GENERAL8
#undef QM_VM_GENERAL8
        };
        static_assert(sizeof(forms) / sizeof(forms[0]) == 256, "one form for every byte");
        const uint8_t* at = nullptr;
        int32_t opcode = 0;
        int32_t type = 0;
#define QM_VM_NEXT()                                                                                        \
    do                                                                                                      \
    {                                                                                                       \
        if (static_cast<uint64_t>(static_cast<int64_t>(position)) >= wholeLimit) [[unlikely]]              \
            goto edge;                                                                                      \
        if (++instructions >= InstructionBudget) [[unlikely]]                                               \
            goto budget;                                                                                    \
        at = code + position;                                                                               \
        opcode = at[0];                                                                                     \
        type = static_cast<int8_t>(at[1]);                                                                  \
        goto* forms[opcode];                                                                                \
    } while (false)

        QM_VM_NEXT();

    general:
    {
        storeLocals();
        const int32_t result = step(std::true_type{});
        loadLocals();
        if (result != GoOn)
            return result;
        QM_VM_NEXT();
    }
    edge:
    {
        const int32_t result = generalStep();
        if (result != GoOn)
            return result;
        QM_VM_NEXT();
    }
    budget:
        storeLocals();
        return ErrorBudget;

    constant:
        if (IsInPlaceType(type) && hasRoom(1))
        {
            const int32_t literal = YDBase::LoadBE<int32_t>(at + 2);
            cells[count].type = type;
            cells[count].value.i = type == TypeObject ? objectLiteral(literal) : literal;
            ++count;
            ++runCells;
            position += 6;
            QM_VM_NEXT();
        }
        goto general;
    copy:
    {
        const int16_t bytes = YDBase::LoadBE<int16_t>(at + 6);
        const int64_t source =
            (opcode == COPY_TOP ? count : stack.m_base) + static_cast<int64_t>(YDBase::LoadBE<int32_t>(at + 2) / 4);
        if (bytes == 4)
        {
            // The usual copy of one value.
            if (source >= 0 && source < count && hasRoom(1) && IsInPlaceType(cells[source].type))
            {
                CopyInPlaceCell(cells[count++], cells[source]);
                ++runCells;
                position += 8;
                QM_VM_NEXT();
            }
            goto general;
        }
        const int64_t n = bytes / 4;
        if (n >= 0 && source >= 0 && source + n <= count && hasRoom(n) && allInPlace(source, n))
        {
            for (int64_t i = 0; i < n; ++i)
                CopyInPlaceCell(cells[count + i], cells[source + i]);
            count += n;
            runCells += static_cast<uint64_t>(n);
            position += 8;
            QM_VM_NEXT();
        }
        goto general;
    }
    copyDown:
    {
        const int64_t n = YDBase::LoadBE<int16_t>(at + 6) / 4;
        const int64_t target =
            (opcode == COPY_DOWN_TOP ? count : stack.m_base) + static_cast<int64_t>(YDBase::LoadBE<int32_t>(at + 2) / 4);
        if (n >= 0 && target >= 0 && n <= count && target + n <= count && allInPlace(count - n, n) && allInPlace(target, n))
        {
            for (int64_t i = 0; i < n; ++i)
                CopyInPlaceCell(cells[target + i], cells[count - n + i]);
            position += 8;
            QM_VM_NEXT();
        }
        goto general;
    }
    moveTop:
    {
        const int64_t newCount = count + YDBase::LoadBE<int32_t>(at + 2) / 4;
        if (newCount >= count)
        {
            position += 6;
            QM_VM_NEXT();
        }
        if (newCount >= 0 && allInPlace(newCount, count - newCount))
        {
            count = newCount;
            position += 6;
            QM_VM_NEXT();
        }
        goto general;
    }
    jump:
        position = JumpTarget(position, YDBase::LoadBE<int32_t>(at + 2));
        QM_VM_NEXT();
    jumpIf:
        if (topIs(1, TypeInt))
        {
            const int32_t a = cells[--count].value.i;
            position =
                (a == 0) == (opcode == JUMP_IF_ZERO) ? JumpTarget(position, YDBase::LoadBE<int32_t>(at + 2)) : position + 6;
            QM_VM_NEXT();
        }
        goto general;
    call:
        if (m_returnDepth + 1 < ReturnStackSize)
        {
            m_returnStack[m_returnDepth++] = position + 6;
            m_frameCounts[m_returnDepth] = static_cast<int32_t>(count);
            position = JumpTarget(position, YDBase::LoadBE<int32_t>(at + 2));
            QM_VM_NEXT();
        }
        goto general;
    ret:
        if (m_returnDepth > 0)
        {
            position = m_returnStack[--m_returnDepth];
            QM_VM_NEXT();
        }
        goto general;
    step:
    {
        // Increments and decrements; a type byte other than int changes nothing.
        if (type != TypeInt)
        {
            position += 6;
            QM_VM_NEXT();
        }
        const bool top = opcode == DECREMENT_TOP_RELATIVE || opcode == INCREMENT_TOP_RELATIVE;
        const int64_t cell = (top ? count : stack.m_base) + static_cast<int64_t>(YDBase::LoadBE<int32_t>(at + 2) / 4);
        if (cell >= 0 && cell < count)
        {
            CVirtualMachineCell& c = cells[cell];
            if (c.type == TypeInt)
            {
                const bool up = opcode == INCREMENT_TOP_RELATIVE || opcode == INCREMENT_BASE_RELATIVE;
                const uint32_t v = static_cast<uint32_t>(c.value.i);
                c.value.i = Wrap(up ? v + 1u : v - 1u);
            }
            position += 6;
            QM_VM_NEXT();
        }
        goto general;
    }
    // Two operands popped and one result pushed: the result takes the left operand's cell,
    // charged as the push it stands for.
    intPair:
        if (type == PairIntInt && runCells < MaxRunCells && topIs(1, TypeInt) && topIs(2, TypeInt))
        {
            int32_t r = 0;
            if (IntPairResult(opcode, cells[count - 2].value.i, cells[count - 1].value.i, r))
            {
                --count;
                cells[count - 1].value.i = r;
                ++runCells;
                position += 2;
                QM_VM_NEXT();
            }
        }
        goto general;
    pair:
        // Arithmetic and comparisons, which also take two floats.
        if (type != PairFloatFloat)
            goto intPair;
        if (runCells < MaxRunCells && topIs(1, TypeFloat) && topIs(2, TypeFloat))
        {
            const float a = cells[count - 2].value.f;
            const float b = cells[count - 1].value.f;
            CVirtualMachineCell& result = cells[count - 2];
            if (opcode <= LESS_OR_EQUAL)
            {
                result.type = TypeInt;
                result.value.i = FloatComparison(opcode, a, b);
            }
            else if (!FloatArithmetic(opcode, a, b, result.value.f))
                goto general;
            --count;
            ++runCells;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    equality:
        if ((type == PairIntInt || type == PairFloatFloat || type == PairObjectObject) && runCells < MaxRunCells &&
            count >= 2 && allInPlace(count - 2, 2))
        {
            const bool equal = InPlaceCellsEqual(cells[count - 1], cells[count - 2]);
            --count;
            cells[count - 1].type = TypeInt;
            cells[count - 1].value.i = (opcode == EQUAL) == equal ? 1 : 0;
            ++runCells;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    negate:
        if (runCells < MaxRunCells && (type == TypeInt || type == TypeFloat) && topIs(1, type))
        {
            CVirtualMachineCell& c = cells[count - 1];
            if (type == TypeInt)
                c.value.i = Wrap(0u - static_cast<uint32_t>(c.value.i));
            else
                c.value.f = -c.value.f;
            ++runCells;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    intUnary:
        if (runCells < MaxRunCells && type == TypeInt && topIs(1, TypeInt))
        {
            int32_t& a = cells[count - 1].value.i;
            a = opcode == COMPLEMENT ? ~a : a == 0;
            ++runCells;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    saveBase:
        if (hasRoom(1))
        {
            cells[count].type = TypeInt;
            cells[count].value.i = stack.m_base;
            stack.m_base = static_cast<int32_t>(count++);
            ++runCells;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    restoreBase:
        // A base outside the stack is bad byte code, which the general form reports.
        if (topIs(1, TypeInt) && cells[count - 1].value.i >= 0 && cells[count - 1].value.i < count)
        {
            stack.m_base = cells[--count].value.i;
            position += 2;
            QM_VM_NEXT();
        }
        goto general;
    noOperation:
        position += 2;
        QM_VM_NEXT();
#undef QM_VM_NEXT
    }
}
