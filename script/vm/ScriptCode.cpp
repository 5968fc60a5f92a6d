/*
 * Keeps one table of opcode names and byte lengths, and checks the header that stands before a
 * script's code. Whoever walks the code adds the result of InstructionLength to its position to
 * reach the next instruction, and must stop at 0, since adding it would never advance. Only
 * constants need more than the table: their size is worked out from the bytes that follow the
 * opcode.
 */
#include "script/vm/ScriptCode.h"

#include <cstring>

namespace ScriptCode
{
namespace
{
// The table's place for an opcode is its number, so a new opcode needs its row at exactly that
// index.
struct OpcodeInfo
{
    const char* name;
    // 0: CONSTANT, whose length depends on its type.
    uint8_t length;
};

// Indexed by opcode; STOP ends the run where it stands, but as code it takes its two bytes.
constexpr OpcodeInfo Opcodes[LastOpcode + 1] = {
    {nullptr, 0},
    {"COPY_DOWN_TOP", 8},
    {"PUSH_DEFAULT", 2},
    {"COPY_TOP", 8},
    {"CONSTANT", 0},
    {"CALL_COMMAND", 5},
    {"LOGICAL_AND", 2},
    {"LOGICAL_OR", 2},
    {"BITWISE_OR", 2},
    {"BITWISE_XOR", 2},
    {"BITWISE_AND", 2},
    {"EQUAL", 2},
    {"NOT_EQUAL", 2},
    {"GREATER_OR_EQUAL", 2},
    {"GREATER", 2},
    {"LESS", 2},
    {"LESS_OR_EQUAL", 2},
    {"SHIFT_LEFT", 2},
    {"SHIFT_RIGHT", 2},
    {"SHIFT_RIGHT_ARITHMETIC", 2},
    {"ADD", 2},
    {"SUBTRACT", 2},
    {"MULTIPLY", 2},
    {"DIVIDE", 2},
    {"MODULO", 2},
    {"NEGATE", 2},
    {"COMPLEMENT", 2},
    {"MOVE_STACK_TOP", 6},
    {"STORE_STATE_ALL", 2},
    {"JUMP", 6},
    {"CALL", 6},
    {"JUMP_IF_ZERO", 6},
    {"RETURN", 2},
    {"CUT_BLOCK", 8},
    {"LOGICAL_NOT", 2},
    {"DECREMENT_TOP_RELATIVE", 6},
    {"INCREMENT_TOP_RELATIVE", 6},
    {"JUMP_IF_NOT_ZERO", 6},
    {"COPY_DOWN_BASE", 8},
    {"COPY_BASE", 8},
    {"DECREMENT_BASE_RELATIVE", 6},
    {"INCREMENT_BASE_RELATIVE", 6},
    {"SAVE_BASE", 2},
    {"RESTORE_BASE", 2},
    {"STORE_STATE", 10},
    {"NO_OPERATION", 2},
    {"DELAY_SITUATION", 2},
    {"SITUATION_STEP", 2},
    {"STORE_ELEMENT_TOP", 8},
    {"STORE_ELEMENT_BASE", 8},
    {"LOAD_ELEMENT_TOP", 8},
    {"LOAD_ELEMENT_BASE", 8},
    {"STORE_STATE_ALL_ALTERNATE", 2},
    {"STOP", 2},
    {"SET_SITUATION_STEP_LIMIT", 2},
};

// A version digit counts only as one of the characters 1 to 9.
int32_t VersionDigit(uint8_t c)
{
    return c >= '1' && c <= '9' ? c - '0' : 0;
}
}

const char* OpcodeName(int32_t opcode)
{
    return opcode >= 1 && opcode <= LastOpcode ? Opcodes[opcode].name : nullptr;
}

bool ParseHeader(const uint8_t* data, size_t size)
{
    // The size is tested first because the checks below read up to data[8].
    if (!data || size < static_cast<size_t>(HeaderSize))
        return false;
    if (std::memcmp(data, "NCS V", 5) != 0 || data[6] != '.')
        return false;
    // "1.0" gives 1 * 10 + 0 = 10 and passes whatever data[8] holds; "3.2" gives 32 and needs the
    // 0x42.
    const int32_t version = VersionDigit(data[5]) * 10 + VersionDigit(data[7]);
    return version == 10 || data[8] == 0x42;
}

int32_t InstructionLength(const CodeReader& code, int64_t position)
{
    uint8_t opcode = 0;
    if (!code.Read(position, opcode) || opcode < 1 || opcode > LastOpcode)
        return 0;
    if (opcode != CONSTANT)
        return Opcodes[opcode].length;
    int8_t type = 0;
    if (!code.Read(position + 1, type))
        return 0;
    // A number or object takes opcode, type byte and four value bytes; a constant of another type
    // ends after its type byte.
    if (type != TypeString && type != TypeResource)
        return type == TypeInt || type == TypeFloat || type == TypeObject ? 6 : 2;
    uint16_t length = 0;
    if (!code.Read(position + 2, length))
        return 0;
    // Opcode, type byte and two length bytes come before the text, so five characters give 9. The
    // text itself is not read here, so the result can pass the end of the code.
    return 4 + length;
}
}
