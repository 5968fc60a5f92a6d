// A background mount on the streaming thread racing the update thread's own requests and queries
// of the same manager: every round ends with exactly the layers of the campaign asked for last.
// Meant to be run under the thread sanitizer as well.

#include "base/threads/Task.h"
#include "base/threads/Thread.h"
#include "client/ModuleResourceManager.h"
#include "tests/client/ModuleTestSupport.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include <future>

namespace ModuleResourceBackgroundRaceTestLocal
{
namespace
{
using namespace ModuleTest;
using YDBase::YDString;

// Queued behind other work of its kind, served by one thread: it runs once that work has.
class Signal final : public Multithreading::Task
{
public:
    Signal(std::promise<void>& done, int32_t kind) : Multithreading::Task(kind), m_done(done) {}
    Multithreading::TaskResult Run(float) override
    {
        std::promise<void>& done = m_done;
        delete this;
        done.set_value();
        return Multithreading::TaskResultSucceeded;
    }

private:
    std::promise<void>& m_done;
};

class ModuleResourceBackgroundRace : public ModuleFixture
{
protected:
    static void WriteCampaign(const std::string& name, const std::string& package)
    {
        for (const char* sub : {"data", "override", "patch"})
        {
            Folders().Write("install/modules/" + name + "/" + sub + "/readme.txt", "x");
            Folders().Write("writable/modules/" + name + "/" + sub + "/readme.txt", "x");
            Folders().Write("install/packages/" + package + "/" + sub + "/readme.txt", "x");
        }
        Fixtures::CampaignFile file;
        file.hasPackages = true;
        file.packages = {package};
        WriteBytes("install/modules/" + name + "/" + name + ".cif", Fixtures::WriteCampaignFile(file));
    }
    static CampaignLoadRequest Request(const std::string& name, bool background)
    {
        CampaignLoadRequest request;
        request.name = Fixtures::WideText(name);
        request.background = background;
        request.loadRules = !background;
        return request;
    }
};

TEST_F(ModuleResourceBackgroundRace, EveryRoundEndsWithExactlyTheLayersOfTheCampaignAskedForLast)
{
    const std::string names[2] = {"racemod", "raceother"};
    WriteCampaign(names[0], "racepack");
    WriteCampaign(names[1], "otherpack");
    ModuleResourceManager manager;
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> expected;
    for (const std::string& name : names)
    {
        manager.LoadCampaign(Request(name, false));
        expected[name] = Sources();
        manager.UnloadCampaign();
    }
    ASSERT_FALSE(expected[names[0]].empty());

    {
        // The test's own thread plays the update thread; the manager's is idle.
        ResManTest::FileThreadManager threads(true);
        for (int round = 0; round < 24; ++round)
        {
            const std::string& name = names[round % 2];
            const std::string& other = names[1 - round % 2];
            std::promise<void> mounted;
            std::future<void> done = mounted.get_future();
            // Every third round the update thread asks for the other campaign first, so that the
            // background mount has to take that one down again.
            if (round % 3 == 0)
                manager.LoadCampaign(Request(other, false));
            manager.LoadCampaign(Request(name, true));
            ASSERT_TRUE(threads.QueueTask(new Signal(mounted, Multithreading::TaskKindStreaming)));
            while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            {
                const std::vector<YDString> packages = manager.GetPackages();
                EXPECT_LE(packages.size(), 1u);
                manager.IsPackageLoaded(YDString(u"racepack"));
                manager.GetMountedCampaignName();
                Multithreading::Yield();
            }
            // The update thread's next request of the same campaign finishes what the background
            // mount left to it.
            manager.LoadCampaign(Request(name, false));
            EXPECT_EQ(Narrow(manager.GetMountedCampaignName()), name);
            EXPECT_FALSE(manager.HasDeferredWork());
            // A removed folder tree takes its sub-folder sources with it when the file thread
            // deletes it: the check waits for the deletions queued so far.
            std::promise<void> deleted;
            std::future<void> deletions = deleted.get_future();
            ASSERT_TRUE(threads.QueueTask(new Signal(deleted, Multithreading::TaskKindFileIOFinish)));
            deletions.wait();
            EXPECT_EQ(Sources(), expected[name]) << "round " << round;
            EXPECT_EQ(options.strings["LastCampaign"], name);
        }
        manager.UnloadCampaign();
    }
    Manager().Update(0);
}
}
}
