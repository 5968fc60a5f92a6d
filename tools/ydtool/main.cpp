// ydtool: inspects the game's data formats for content authors and tests.
//   ydtool gff FILE      prints a GFF V4.0 file as JSON
#include "tools/ydtool/Commands.h"

#include <cstdio>
#include <cstring>

namespace
{
// One subcommand: `name` must match the first argument exactly, case included, `usage` is its help
// line, and the result of `run` becomes the exit status.
struct Command
{
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// The help lists the commands in this order. Names must differ, since main runs the first match.
const Command Commands[] = {
    {"gff", "gff FILE        print a GFF V4.0 file as JSON", &YDTool::RunGffCommand},
    {"erf", "erf list FILE | erf extract FILE NAME [OUT]   an ERF or RIM archive's entries",
     &YDTool::RunErfCommand},
    {"gda", "gda FILE        print a GDA rule table as JSON", &YDTool::RunGdaCommand},
    {"tlk", "tlk FILE [ID]   print a talk table, or one of its strings", &YDTool::RunTlkCommand},
    {"ncs", "ncs FILE        list a compiled script's instructions", &YDTool::RunNcsCommand},
    {"phy", "phy [--xml] FILE list a physics asset's builder calls as its reader walks it, or its XML", &YDTool::RunPhyCommand},
    {"pathgrid", "pathgrid FILE   print an area layout's path grid and its regions as JSON", &YDTool::RunPathGridCommand},
    {"facefx", "facefx DESCRIPTION OUT   write a face actor or animation set from its text description",
     &YDTool::RunFaceCommand},
    {"physics-state", "physics-state DESCRIPTION OUT   write an area's \".bin\" physics state from described boxes",
     &YDTool::RunPhysicsStateCommand},
    {"shader", "shader FILE     print compiled shader code (.fxo) in the shader assembler's text", &YDTool::RunShaderCommand},
};

void PrintUsage()
{
    std::fprintf(stderr, "usage: ydtool COMMAND ARGS...\ncommands:\n");
    for (const Command& command : Commands)
        std::fprintf(stderr, "  %s\n", command.usage);
}
}

int main(int argc, char** argv)
{
    // Without this check the search below would hand strcmp a null argv[1].
    if (argc < 2)
    {
        PrintUsage();
        return 1;
    }
    // The command sees only what follows its name: for "ydtool tlk a.tlk 5", argc is 4, so it gets
    // a count of 2 and its argv[0] is "a.tlk", not the program. A new command needs only a row in
    // the table, as this search and the help both read it.
    for (const Command& command : Commands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    std::fprintf(stderr, "ydtool: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 1;
}
