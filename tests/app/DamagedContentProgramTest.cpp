// Damaged content in the running program: a campaign file, the module description, a material
// library, the start-up effects library, the rules' master table or a talk table cut in half or
// emptied. The game
// resumes its save on it, names the damaged file in its log, goes on or goes back to the main
// menu, quits on request without a crash, and the earlier save stays as it was.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

namespace DamagedContentProgramTestLocal
{
namespace fs = std::filesystem;

enum class Damage
{
    CutInHalf,
    Emptied,
};

struct DamagedFile
{
    const char* name;
    // Below the program folder.
    const char* path;
    Damage damage;
    // What the line naming the file says of it.
    const char* logged;
};

TEST(DamagedContentProgram, EachDamagedFileIsNamedInTheLogAndTheEarlierSaveStays)
{
    const DamagedFile cases[] = {
        {"campaign file cut", "modules/testmod/testmod.cif", Damage::CutInHalf,
         "testmod.cif\" is refused: it is cut or damaged"},
        {"campaign file empty", "modules/testmod/testmod.cif", Damage::Emptied, "testmod.cif\""},
        {"module description empty", "modules/testmod/campaign.ifo", Damage::Emptied,
         "\"campaign.ifo\" is empty or could not be read"},
        {"material library cut", "packages/core/data/Black.mat.xml", Damage::CutInHalf, "File: Black.mat.xml"},
        {"effects library empty", "packages/core/data/qm_init.ffx.xml", Damage::Emptied,
         "\"qm_init.ffx.xml\" is empty or could not be read"},
        {"rules master table cut", "packages/core/data/m2da_base.gda", Damage::CutInHalf,
         "2DA: the rule table 'm2da_base.gda' could not be read"},
        {"talk table cut", "packages/testpack/locale/en-us/testpack_en-us.tlk", Damage::CutInHalf,
         "TLK: the talk table 'testpack_en-us.tlk' is refused"},
    };
    for (const DamagedFile& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        const fs::path save = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1" /
                              "savegame.das";
        {
            const pid_t pid = run.Start({"-autologin=testmod"});
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
            EXPECT_EQ(::kill(pid, SIGTERM), 0);
            EXPECT_EQ(run.Wait(pid), 0);
        }
        ASSERT_TRUE(fs::exists(save));
        const std::string saved = ProgramRun::ReadFile(save.string());

        const fs::path damaged = fs::path(run.ProgramFolder()) / c.path;
        ASSERT_TRUE(fs::exists(damaged));
        fs::resize_file(damaged, c.damage == Damage::Emptied ? 0 : fs::file_size(damaged) / 2);
        const pid_t pid = run.Start({"-autoload"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines(c.logged));
        // The resumed game, or the main menu it went back to ("failed"), quits as a user asks.
        EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 2 f"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
        EXPECT_EQ(ProgramRun::ReadFile(save.string()), saved);
    }
}
}
