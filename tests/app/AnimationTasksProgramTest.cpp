// The animation tasks in the running program: every renderable object has its task, and the entry
// area's scene runs them on the workers each frame, among them the banner the layout places with
// its playing tree. The party arrives in that area and the frames go on until the program is told
// to stop, which it does cleanly, with workers and with "-singlecore" alike.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

namespace AnimationTasksProgramTestLocal
{
namespace
{
std::string ArrivalScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("qm-tasks arrived").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool HasWorkerThread(pid_t pid)
{
    for (const std::string& name : ProgramRun::ThreadNames(pid))
        if (name.find("Worker") != std::string::npos)
            return true;
    return false;
}
}

TEST(AnimationTasksProgram, TheAreasObjectsAnimateEachFrameUntilTheProgramStopsCleanly)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        bool workers;
    };
    std::vector<Case> cases{{"single core", {"-autologin=testmod", "-singlecore"}, false}};
    if (std::thread::hardware_concurrency() > 1)
        cases.push_back({"workers", {"-autologin=testmod"}, true});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", ArrivalScript()) &&
                    run.EnableScriptLog());
        const pid_t pid = run.Start(c.arguments);
        ASSERT_GT(pid, 0);
        const bool arrived = run.WaitForLogLines("qm-tasks arrived");
        const bool placed =
            run.WaitForLogLines("Scene: a layout model plays \"qm_stride\" of its animation tree \"qm_tree\"");
        EXPECT_EQ(HasWorkerThread(pid), c.workers);
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
        EXPECT_TRUE(arrived) << "the party never arrived";
        EXPECT_TRUE(placed) << "the banner was never placed with its playing tree";
        EXPECT_TRUE(run.LogLinesWith("TaskGroup: still waiting").empty()) << "a frame waited for its tasks";
        EXPECT_TRUE(run.LogLinesWith("Animation tree").empty()) << "no tree was refused";
    }
}
}
