// Disassembles any bytes as compiled shader code, as `ydtool shader` does: the code is refused
// with a message, or its text assembles into code whose own text is the same, so the disassembler
// never prints what the assembler reads differently.
#include "tools/fixtures/ShaderAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text, error;
    if (!ShaderAssembly::Disassemble(data, size, text, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::vector<uint32_t> code;
    if (!ShaderAssembly::Assemble(text, code, error))
    {
        std::fprintf(stderr, "the disassembly does not assemble: %s\n%s", error.c_str(), text.c_str());
        std::abort();
    }
    std::string again;
    if (!ShaderAssembly::Disassemble(code.data(), code.size() * 4, again, error) || again != text)
    {
        std::fprintf(stderr, "the reassembled code reads otherwise:\n%s\n----\n%s", text.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
