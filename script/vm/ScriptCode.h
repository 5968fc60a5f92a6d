#pragma once
// The compiled script format as the machine reads it: the 13-byte header, the instruction set
// and the one bounds-checked big-endian reader through which every operand is decoded. The
// interpreter, the disassembler of ydtool and the test assembler all share these definitions.

#include "base/binary/LittleEndian.h"

#include <cstddef>
#include <cstdint>

namespace ScriptCode
{
// Offset of the first instruction in a compiled script file.
constexpr int32_t HeaderSize = 13;

enum Opcode : uint8_t
{
    COPY_DOWN_TOP = 1,
    PUSH_DEFAULT = 2,
    COPY_TOP = 3,
    CONSTANT = 4,
    CALL_COMMAND = 5,
    LOGICAL_AND = 6,
    LOGICAL_OR = 7,
    BITWISE_OR = 8,
    BITWISE_XOR = 9,
    BITWISE_AND = 10,
    EQUAL = 11,
    NOT_EQUAL = 12,
    GREATER_OR_EQUAL = 13,
    GREATER = 14,
    LESS = 15,
    LESS_OR_EQUAL = 16,
    SHIFT_LEFT = 17,
    SHIFT_RIGHT = 18,
    SHIFT_RIGHT_ARITHMETIC = 19,
    ADD = 20,
    SUBTRACT = 21,
    MULTIPLY = 22,
    DIVIDE = 23,
    MODULO = 24,
    NEGATE = 25,
    COMPLEMENT = 26,
    MOVE_STACK_TOP = 27,
    STORE_STATE_ALL = 28,
    JUMP = 29,
    CALL = 30,
    JUMP_IF_ZERO = 31,
    RETURN = 32,
    CUT_BLOCK = 33,
    LOGICAL_NOT = 34,
    DECREMENT_TOP_RELATIVE = 35,
    INCREMENT_TOP_RELATIVE = 36,
    JUMP_IF_NOT_ZERO = 37,
    COPY_DOWN_BASE = 38,
    COPY_BASE = 39,
    DECREMENT_BASE_RELATIVE = 40,
    INCREMENT_BASE_RELATIVE = 41,
    SAVE_BASE = 42,
    RESTORE_BASE = 43,
    STORE_STATE = 44,
    NO_OPERATION = 45,
    DELAY_SITUATION = 46,
    SITUATION_STEP = 47,
    STORE_ELEMENT_TOP = 48,
    STORE_ELEMENT_BASE = 49,
    LOAD_ELEMENT_TOP = 50,
    LOAD_ELEMENT_BASE = 51,
    STORE_STATE_ALL_ALTERNATE = 52,
    STOP = 53,
    SET_SITUATION_STEP_LIMIT = 54,
    LastOpcode = 54,
};

// Value type codes of stack cells, constants and defaults.
enum ValueType : int32_t
{
    TypeNone = 0,
    TypeInt = 3,
    TypeFloat = 4,
    TypeString = 5,
    TypeObject = 6,
    TypeEngineStructure0 = 16,
    TypeEngineStructureLast = 25,
    TypeArrayFirst = 64,
    TypeArrayInt = 64,
    TypeArrayFloat = 65,
    TypeArrayString = 66,
    TypeArrayObject = 67,
    TypeArrayResource = 68,
    TypeArrayEngineStructure0 = 80,
    TypeArrayLast = 89,
    TypeResource = 96,
};

// Operand-pair type bytes of the two-operand instructions.
enum OperandPair : int32_t
{
    PairIntInt = 0x20,
    PairFloatFloat = 0x21,
    PairObjectObject = 0x22,
    PairStringString = 0x23,
    PairStructure = 0x24,
    PairIntFloat = 0x25,
    PairFloatInt = 0x26,
    PairEngineStructure0 = 0x30,
    PairEngineStructureLast = 0x39,
    PairVectorVector = 0x3a,
    PairVectorFloat = 0x3b,
    PairFloatVector = 0x3c,
};

constexpr bool IsEngineStructureType(int32_t type)
{
    return type >= TypeEngineStructure0 && type <= TypeEngineStructureLast;
}
constexpr bool IsArrayType(int32_t type)
{
    return type >= TypeArrayFirst && type <= TypeArrayLast;
}
constexpr bool IsTextType(int32_t type)
{
    return type == TypeString || type == TypeResource;
}

// The instruction's name, or null for a byte that is no opcode.
const char* OpcodeName(int32_t opcode);

// Whether the data is a compiled script the machine accepts: at least 13 bytes, "NCS V" and "."
// in place, and either version 1.0 or the kind byte "B".
bool ParseHeader(const uint8_t* data, size_t size);

// A view of the code bytes of one script (file offset 13 on). Every read is checked against the
// span in 64 bits, so that no position or operand from a file can reach outside it.
class CodeReader
{
public:
    CodeReader(const uint8_t* code, int32_t length) : m_code(code), m_length(code && length > 0 ? length : 0) {}

    int32_t Length() const { return m_length; }
    bool Contains(int64_t position, int64_t count) const
    {
        return position >= 0 && count >= 0 && position <= m_length && count <= m_length - position;
    }

    template <YDBase::BinaryValue T>
    bool Read(int64_t position, T& out) const
    {
        if (!Contains(position, sizeof(T)))
            return false;
        out = YDBase::LoadBE<T>(m_code + position);
        return true;
    }

    const uint8_t* Bytes(int64_t position) const { return m_code + position; }

private:
    const uint8_t* m_code;
    int32_t m_length;
};

// The byte length of the instruction at the position, read from the code: fixed for every opcode
// but CONSTANT, whose strings carry their length. 0 for an unknown opcode or a string constant
// whose length cannot be read.
int32_t InstructionLength(const CodeReader& code, int64_t position);
}
