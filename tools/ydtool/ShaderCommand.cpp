// ydtool shader FILE: prints compiled shader code (a ".fxo" file) in the text of the shader
// assembler (tools/fixtures/ShaderAssembler.h): the version, the constant table as declarations,
// then one line per instruction. Code the assembler's checks would not accept, or a cut or broken
// constant table, is refused with the word it stops at.
#include "tools/ydtool/Commands.h"

#include "tools/fixtures/ShaderAssembler.h"
#include "tools/ydtool/ToolInput.h"

#include <cstdio>
#include <string>

namespace
{
// Longer code than the device reads (a million words) is no shader code.
constexpr size_t kMostShaderBytes = size_t{1} << 22;
}

namespace YDTool
{
int RunShaderCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool shader FILE\n");
        return 1;
    }
    InputFile file;
    if (!ReadInputFile("shader", argv[0], file))
        return 1;
    if (file.size > kMostShaderBytes)
        return Fail("shader", argv[0],
                    "the file has " + std::to_string(file.size) + " bytes, more than shader code can hold (" +
                        std::to_string(kMostShaderBytes) + ")");
    std::string text, error;
    if (!ShaderAssembly::Disassemble(file.data.get(), file.size, text, error))
        return Fail("shader", argv[0], error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
}
