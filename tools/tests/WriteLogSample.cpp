// qm_log_sample FOLDER old|new: writes one run's lines into the log "Quellmoor" in FOLDER through
// the engine's own log, with a line limit of 3 so that the run moves on to the log's second file.
// "old" stands for an earlier run (longer lines, so that its files differ in size from the new
// run's); "new" writes lines with text beyond ASCII and ends with status 3.

#include "base/log/Log.h"
#include "base/text/YDString.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "old") != 0 && std::strcmp(argv[2], "new") != 0))
    {
        std::fprintf(stderr, "usage: qm_log_sample FOLDER old|new\n");
        return 1;
    }
    const bool old = std::strcmp(argv[2], "old") == 0;
    YDBase::YDString folder;
    folder.AssignNarrow(argv[1]);
    folder += u"/";
    YDBase::Log log;
    log.SetFolder(folder);
    log.Open(YDBase::YDString(u"Quellmoor"), 4, 3);
    for (int line = 1; line <= 6; ++line)
    {
        if (old)
            log.PrintMessage(__FILE__, __LINE__, YDBase::LogKind::General, u"line %d of an earlier run", line);
        else if (line == 2)
            log.PrintMessage(__FILE__, __LINE__, YDBase::LogKind::Error, u"beyond ASCII: caf\u00e9, \u4e2d, \U0001F600");
        else
            log.PrintMessage(__FILE__, __LINE__, YDBase::LogKind::General, u"line %d", line);
    }
    log.Close();
    return old ? 0 : 3;
}
