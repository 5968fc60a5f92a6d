#pragma once
// The subcommands of ydtool: one function per data format, each given the arguments after its name.
// A command prints its result on standard output and returns the exit status: 0 on success, 1 with
// a message on standard error for bad input.

namespace YDTool
{
int RunGffCommand(int argc, char** argv);
int RunErfCommand(int argc, char** argv);
int RunGdaCommand(int argc, char** argv);
int RunTlkCommand(int argc, char** argv);
int RunNcsCommand(int argc, char** argv);
// Path grid.
int RunPathGridCommand(int argc, char** argv);
// Face actors and animation sets written from a text description.
int RunFaceCommand(int argc, char** argv);
// A model's physics asset, as its reader walks it.
int RunPhyCommand(int argc, char** argv);
// An area's stored physics state written from described static boxes.
int RunPhysicsStateCommand(int argc, char** argv);
// Compiled shader code in the shader assembler's text.
int RunShaderCommand(int argc, char** argv);
}
