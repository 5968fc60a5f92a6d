#pragma once
// A small assembler for compiled scripts, for tests, fuzz seeds and benchmarks: instructions with
// their operands written big-endian, labels with jump and call fix-ups, store-state resume offsets
// checked to fit the signed type byte, and the 13-byte header. Header-only, so that programs that
// do not link the test support can use it too. Misuse (an unknown or repeated label, a resume
// offset out of range) throws: it is a fault of the test, not of the script.

#include "script/vm/ScriptCode.h"
#include "script/vm/ScriptDebugInfo.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace QmTest
{
class ScriptAssembler
{
public:
    using A = ScriptAssembler;

    // --- Raw encoding ---
    A& Op(uint8_t opcode, int8_t type = 0)
    {
        m_code.push_back(static_cast<char>(opcode));
        m_code.push_back(static_cast<char>(type));
        return *this;
    }
    A& U8(uint8_t v)
    {
        m_code.push_back(static_cast<char>(v));
        return *this;
    }
    A& I16(int16_t v) { return Big(static_cast<uint16_t>(v), 2); }
    A& I32(int32_t v) { return Big(static_cast<uint32_t>(v), 4); }
    A& Bytes(const std::string& bytes)
    {
        m_code += bytes;
        return *this;
    }

    // --- Instructions ---
    A& Int(int32_t v) { return Op(ScriptCode::CONSTANT, 3).I32(v); }
    A& Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Op(ScriptCode::CONSTANT, 4).Big(bits, 4);
    }
    A& Object(int32_t v) { return Op(ScriptCode::CONSTANT, 6).I32(v); }
    A& String(const std::string& text, int8_t type = 5)
    {
        return Op(ScriptCode::CONSTANT, type).Big(static_cast<uint16_t>(text.size()), 2).Bytes(text);
    }
    A& Vector(float x, float y, float z) { return Float(x).Float(y).Float(z); }
    A& Default(int8_t type) { return Op(ScriptCode::PUSH_DEFAULT, type); }
    // Two-operand instruction with its operand-pair type byte.
    A& Binary(uint8_t opcode, int8_t pair = 0x20) { return Op(opcode, pair); }
    // Offsets and sizes in bytes, as the code carries them (4 per cell, negative below).
    A& CopyTop(int32_t offset, int16_t size) { return Op(ScriptCode::COPY_TOP).I32(offset).I16(size); }
    A& CopyDownTop(int32_t offset, int16_t size) { return Op(ScriptCode::COPY_DOWN_TOP).I32(offset).I16(size); }
    A& CopyBase(int32_t offset, int16_t size) { return Op(ScriptCode::COPY_BASE).I32(offset).I16(size); }
    A& CopyDownBase(int32_t offset, int16_t size) { return Op(ScriptCode::COPY_DOWN_BASE).I32(offset).I16(size); }
    A& MoveStackTop(int32_t offset) { return Op(ScriptCode::MOVE_STACK_TOP).I32(offset); }
    A& CutBlock(int16_t block, int16_t keepOffset, int16_t keep)
    {
        return Op(ScriptCode::CUT_BLOCK).I16(block).I16(keepOffset).I16(keep);
    }
    A& Step(uint8_t opcode, int32_t offset, int8_t type = 3) { return Op(opcode, type).I32(offset); }
    A& Element(uint8_t opcode, int32_t offset, int16_t size = 4) { return Op(opcode).I32(offset).I16(size); }
    A& Command(int16_t id, uint8_t argumentCount) { return Op(ScriptCode::CALL_COMMAND).I16(id).U8(argumentCount); }
    A& Return() { return Op(ScriptCode::RETURN); }
    A& Stop() { return Op(ScriptCode::STOP); }

    A& Label(const std::string& name)
    {
        if (!m_labels.emplace(name, static_cast<int32_t>(m_code.size())).second)
            throw std::logic_error("label defined twice: " + name);
        return *this;
    }
    // JUMP, CALL, JUMP_IF_ZERO or JUMP_IF_NOT_ZERO to a label.
    A& Jump(uint8_t opcode, const std::string& label)
    {
        m_fixups.push_back({static_cast<int32_t>(m_code.size()), label, false});
        return Op(opcode).I32(0);
    }
    A& Jump(const std::string& label) { return Jump(ScriptCode::JUMP, label); }
    A& Call(const std::string& label) { return Jump(ScriptCode::CALL, label); }
    // STORE_STATE_ALL (or 52) resuming at the label.
    A& StoreStateAll(const std::string& resume, uint8_t opcode = ScriptCode::STORE_STATE_ALL)
    {
        m_fixups.push_back({static_cast<int32_t>(m_code.size()), resume, true});
        return Op(opcode);
    }
    A& StoreState(const std::string& resume, int32_t globalBytes, int32_t localBytes)
    {
        m_fixups.push_back({static_cast<int32_t>(m_code.size()), resume, true});
        return Op(ScriptCode::STORE_STATE).I32(globalBytes).I32(localBytes);
    }

    int32_t Position() const { return static_cast<int32_t>(m_code.size()); }

    // --- Debug information, as the compiler writes it beside the script ---
    // The next instruction begins the source line.
    A& Line(int32_t line)
    {
        m_debug.lines.push_back({Position(), line});
        return *this;
    }
    // A function whose code begins here and ends at EndFunction; its variables follow.
    A& Function(const std::string& name, const std::string& returnType, int32_t parameterCount = 0)
    {
        m_debug.functions.push_back({name, Position(), Position(), parameterCount, returnType});
        return *this;
    }
    A& EndFunction()
    {
        m_debug.functions.back().end = Position();
        return *this;
    }
    // A variable of the last function: type code, name, bytes from its frame.
    A& Variable(const std::string& type, const std::string& name, int32_t offset)
    {
        m_debug.variables.push_back({static_cast<int32_t>(m_debug.functions.size()) - 1, type, name, offset});
        return *this;
    }
    A& Structure(const std::string& name, std::vector<ScriptDebugField> fields)
    {
        m_debug.structures.push_back({name, std::move(fields)});
        return *this;
    }
    const ScriptDebugInfo& DebugInfo() const { return m_debug; }
    // The debug information file (".ndb").
    std::string DebugFile() const { return m_debug.Write(); }

    // The code with every fix-up resolved.
    std::string Code() const
    {
        std::string code = m_code;
        for (const Fixup& f : m_fixups)
        {
            const auto found = m_labels.find(f.label);
            if (found == m_labels.end())
                throw std::logic_error("unknown label: " + f.label);
            const int32_t distance = found->second - f.at;
            if (f.resume)
            {
                if (distance < -128 || distance > 127)
                    throw std::logic_error("resume offset does not fit the type byte: " + f.label);
                code[static_cast<size_t>(f.at) + 1] = static_cast<char>(static_cast<int8_t>(distance));
            }
            else
            {
                for (int i = 0; i < 4; ++i)
                    code[static_cast<size_t>(f.at) + 2 + static_cast<size_t>(i)] =
                        static_cast<char>(static_cast<uint32_t>(distance) >> (24 - 8 * i));
            }
        }
        return code;
    }

    static std::string Header() { return std::string("NCS V1.0B\0\0\0\0", 13); }
    // The whole compiled script file.
    std::string File() const { return Header() + Code(); }

private:
    struct Fixup
    {
        int32_t at;
        std::string label;
        bool resume;
    };

    A& Big(uint32_t v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            m_code.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }

    std::string m_code;
    std::map<std::string, int32_t> m_labels;
    std::vector<Fixup> m_fixups;
    ScriptDebugInfo m_debug;
};
}
