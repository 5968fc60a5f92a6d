#pragma once
// The external debugger's side of the script debugger protocol, for tests: commands encoded as
// the debugger sends them, replies decoded into readable lines, and a small script with its
// source and debug information to stop in.

#include "tests/support/ScriptAssembler.h"
#include "script/vm/CScriptDebugger.h"
#include "script/vm/CVirtualMachine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QmTest
{
namespace DebuggerPeer
{
inline std::string Big32(uint32_t v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
    return s;
}

inline std::string SelectLevel(int32_t level)
{
    return "D2Fi" + Big32(static_cast<uint32_t>(level)) + "e";
}

inline std::string ToggleBreakpoints(const std::string& name)
{
    return "D3Fs" + Big32(static_cast<uint32_t>(name.size())) + name + "e";
}

// Decodes whole replies from the front of `bytes` and removes them: "G1L 3 text", "G1D 3",
// "G3C", "G3V text", "G3K 1 text", "G3E", "G3S name". An undecodable reply gives "?" and ends.
inline std::vector<std::string> Decode(std::string& bytes)
{
    std::vector<std::string> out;
    size_t at = 0;
    auto u32 = [&](size_t p) {
        return (uint32_t(uint8_t(bytes[p])) << 24) | (uint32_t(uint8_t(bytes[p + 1])) << 16) |
               (uint32_t(uint8_t(bytes[p + 2])) << 8) | uint32_t(uint8_t(bytes[p + 3]));
    };
    for (;;)
    {
        const size_t left = bytes.size() - at;
        if (left < 4)
            break;
        const std::string tag = bytes.substr(at, 3);
        std::string line = tag;
        size_t p = at + 3;
        bool whole = true;
        // Arguments until the closing "e".
        while (whole)
        {
            if (p >= bytes.size())
            {
                whole = false;
                break;
            }
            const char kind = bytes[p];
            if (kind == 'e')
            {
                ++p;
                break;
            }
            if (kind == 'i' && p + 5 <= bytes.size())
            {
                line += " " + std::to_string(static_cast<int32_t>(u32(p + 1)));
                p += 5;
            }
            else if (kind == 's' && p + 5 <= bytes.size() && p + 5 + u32(p + 1) <= bytes.size())
            {
                line += " " + bytes.substr(p + 5, u32(p + 1));
                p += 5 + u32(p + 1);
            }
            else if (kind == 'i' || kind == 's')
            {
                whole = false;
            }
            else
            {
                out.push_back("?");
                bytes.clear();
                return out;
            }
        }
        if (!whole)
            break;
        out.push_back(line);
        at = p;
    }
    bytes.erase(0, at);
    return out;
}

// Runs the script for caller 7 (a game object): its int result, or INT32_MIN when the run failed
// or left none.
inline int32_t RunForResult(CVirtualMachine& machine, const YDBase::YDString& name)
{
    if (!machine.RunScriptEvent(name, 7, 1, -1))
        return INT32_MIN;
    int32_t type = 0;
    int32_t value = 0;
    return machine.GetReturnValue(type, value) ? value : INT32_MIN;
}

// Lets break requests on the machine start a session that reads the script's own debug file.
inline void StartSessionsOnBreak(CVirtualMachine& machine)
{
    machine.SetDebuggerRunner(
        [](void*, CVirtualMachine& m, int32_t& position) { return CScriptDebugger::RunSession(m, position, nullptr); },
        nullptr);
}

// A script stopped by command `breakCommand` at the start of line 3:
//   1  int x = 5;
//   2  Break();
//   3  f(x);
//   4  x = 6;
//   5  return x;
//  10  void f(int a) { int b = 9;
//  11  }
struct SampleScript
{
    ScriptAssembler code;
    std::string source;
};

inline SampleScript MakeSampleScript(int16_t breakCommand)
{
    SampleScript s;
    ScriptAssembler& a = s.code;
    a.Function("main", "i").Variable("i", "x", 0);
    a.Line(1).Int(5);
    a.Line(2).Command(breakCommand, 0);
    a.Line(3).CopyTop(-4, 4).Call("f").MoveStackTop(-4);
    a.Line(4).Int(6).CopyDownTop(-8, 4).MoveStackTop(-4);
    a.Line(5).Return();
    a.EndFunction();
    a.Function("f", "v", 1).Variable("i", "a", -4).Variable("i", "b", 0);
    a.Label("f");
    a.Line(10).Int(9);
    a.Line(11).MoveStackTop(-4).Return();
    a.EndFunction();
    for (int line = 1; line <= 11; ++line)
        s.source += "line " + std::to_string(line) + "\r\n";
    return s;
}
}
}
