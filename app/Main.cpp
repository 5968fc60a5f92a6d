// The quellmoor program: registers the factories of every subsystem's services with the frame, then
// runs the frame. Nothing else happens here, so that tests can drive QMMain in-process too.

#include "app/ProgramServices.h"
#include "base/app/QMMain.h"
#include "base/globals/BeforeEntry.h"

#include <string>

// The globals that exist before entry, with the console commands they register; naming the
// function here also keeps their unit in the program.
static const bool s_globalsReady = Globals::InitialiseBeforeEntry();

int main(int argc, char** argv)
{
    // The frame takes the command line as one text without the program's name, as Windows gives it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    if (!s_globalsReady)
        return -1;
    Quellmoor::RegisterProgramServices();
    const int exitCode = QMMain(nullptr, nullptr, commandLine.c_str(), 10);
    Quellmoor::UnregisterProgramServices();
    return exitCode;
}
