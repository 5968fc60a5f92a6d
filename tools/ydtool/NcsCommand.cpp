// ydtool ncs FILE: prints a compiled script: its header, then one line per instruction with its
// position (hexadecimal, from the first instruction), name, type byte and operands. A file the
// machine would refuse, or an instruction cut off by the end of the file, is an error.
#include "tools/ydtool/Commands.h"

#include "script/vm/ScriptCode.h"
#include "tools/ydtool/ToolInput.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
using namespace ScriptCode;
using YDTool::Fail;

std::string Hex(int64_t at)
{
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIx64, at);
    return text;
}

// Whether the machine pushes a value of the type for the instruction: a literal of an int, float,
// object or text; a default of those, an engine structure or an array.
bool PushesType(uint8_t opcode, int8_t type)
{
    const bool literal = type == TypeInt || type == TypeFloat || type == TypeObject || IsTextType(type);
    return literal || (opcode == PUSH_DEFAULT && (IsEngineStructureType(type) || IsArrayType(type)));
}

// The operands of the instruction at the position, as text; false when they are cut off.
bool Operands(const CodeReader& code, int64_t at, uint8_t opcode, int8_t type, std::string& out)
{
    char text[64];
    auto i32 = [&](int64_t offset) {
        int32_t v = 0;
        code.Read(at + offset, v);
        std::snprintf(text, sizeof text, " %" PRId32, v);
        out += text;
    };
    auto i16 = [&](int64_t offset) {
        int16_t v = 0;
        code.Read(at + offset, v);
        std::snprintf(text, sizeof text, " %d", v);
        out += text;
    };
    switch (opcode)
    {
    case COPY_DOWN_TOP: case COPY_TOP: case COPY_DOWN_BASE: case COPY_BASE:
    case STORE_ELEMENT_TOP: case STORE_ELEMENT_BASE: case LOAD_ELEMENT_TOP: case LOAD_ELEMENT_BASE:
        i32(2);
        i16(6);
        break;
    case MOVE_STACK_TOP: case JUMP: case CALL: case JUMP_IF_ZERO: case JUMP_IF_NOT_ZERO:
    case DECREMENT_TOP_RELATIVE: case INCREMENT_TOP_RELATIVE: case DECREMENT_BASE_RELATIVE:
    case INCREMENT_BASE_RELATIVE:
        i32(2);
        break;
    case CUT_BLOCK:
        i16(2);
        i16(4);
        i16(6);
        break;
    case STORE_STATE:
        i32(2);
        i32(6);
        break;
    case CALL_COMMAND:
    {
        i16(2);
        uint8_t count = 0;
        code.Read(at + 4, count);
        std::snprintf(text, sizeof text, " %u", count);
        out += text;
        break;
    }
    case EQUAL: case NOT_EQUAL:
        if (type == PairStructure)
        {
            if (!code.Contains(at, 4))
                return false;
            i16(2);
        }
        break;
    case CONSTANT:
        if (type == TypeInt || type == TypeObject)
            i32(2);
        else if (type == TypeFloat)
        {
            float f = 0;
            code.Read(at + 2, f);
            std::snprintf(text, sizeof text, " %g", static_cast<double>(f));
            out += text;
        }
        else if (IsTextType(type))
        {
            uint16_t length = 0;
            code.Read(at + 2, length);
            out += " \"";
            for (uint16_t k = 0; k < length; ++k)
            {
                const uint8_t c = *code.Bytes(at + 4 + k);
                if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
                    out += static_cast<char>(c);
                else
                {
                    std::snprintf(text, sizeof text, "\\x%02x", c);
                    out += text;
                }
            }
            out += "\"";
        }
        break;
    default:
        break;
    }
    return true;
}
}

namespace YDTool
{
int RunNcsCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool ncs FILE\n");
        return 1;
    }
    InputFile file;
    if (!ReadInputFile("ncs", argv[0], file))
        return 1;
    const uint8_t* bytes = file.data.get();
    if (!ParseHeader(bytes, file.size) || file.size - HeaderSize > 0x7FFFFFFFu)
        return Fail("ncs", argv[0], "not a compiled script");
    // The header's size field is the whole file's size. The game does not read it, but a file that
    // holds fewer bytes was cut, possibly right at an instruction boundary where the listing alone
    // cannot tell. 0 is what some compilers write, and says nothing.
    const uint32_t declared = YDBase::LoadBE<uint32_t>(bytes + 9);
    if (declared != 0 && declared != file.size)
        return Fail("ncs", argv[0],
                    "the header declares " + std::to_string(declared) + " bytes, the file holds " +
                        std::to_string(file.size) + (declared > file.size ? ": the script is cut off" : ""));
    std::printf("%.9s, %zu bytes of code\n", reinterpret_cast<const char*>(bytes), file.size - HeaderSize);
    const CodeReader code(bytes + HeaderSize, static_cast<int32_t>(file.size - HeaderSize));
    for (int64_t at = 0; at < code.Length();)
    {
        uint8_t opcode = 0;
        int8_t type = 0;
        code.Read(at, opcode);
        const int32_t length = InstructionLength(code, at);
        if (!OpcodeName(opcode))
            return Fail("ncs", argv[0], "unknown opcode " + std::to_string(opcode) + " at " + Hex(at));
        if ((opcode == CONSTANT || opcode == PUSH_DEFAULT) && code.Read(at + 1, type) && !PushesType(opcode, type))
        {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02x", static_cast<uint8_t>(type));
            return Fail("ncs", argv[0], std::string("unknown type byte ") + text + " of " + OpcodeName(opcode) +
                                            " at " + Hex(at));
        }
        std::string operands;
        if (length == 0 || !code.Read(at + 1, type) || !code.Contains(at, length) ||
            !Operands(code, at, opcode, type, operands))
            return Fail("ncs", argv[0], std::string("instruction ") + OpcodeName(opcode) + " at " + Hex(at) + " is cut off");
        const int32_t advance = (opcode == EQUAL || opcode == NOT_EQUAL) && type == PairStructure ? 4 : length;
        std::printf("%08" PRIx64 " %s 0x%02x%s\n", at, OpcodeName(opcode), static_cast<uint8_t>(type), operands.c_str());
        at += advance;
    }
    return 0;
}
}
