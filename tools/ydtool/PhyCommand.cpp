// ydtool phy FILE: prints a ".phy" as the physics-asset reader walks it, one builder call a line,
// for fixtures and checks. A buffer the reader refuses gives exit status 1.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "physics/PHYReader.h"
#include "tools/fixtures/PhyRecordingBuilder.h"

#include <cstdio>
#include <string>

namespace YDTool
{
int RunPhyCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool phy FILE\n");
        return 1;
    }
    const std::string path = argv[0];
    InputFile input;
    if (!ReadInputFile("phy", path, input))
        return 1;
    Fixtures::PhyRecordingBuilder builder;
    if (!GraphicsStructures::PHYReader::Walk(input.data.get(), input.size, builder))
        return Fail("phy", path, "not a GFF V4.0 document");
    for (const std::string& call : builder.calls)
        std::printf("%s\n", call.c_str());
    return 0;
}
}
