// Damaged content in the running program: each kind of file the game reads, cut in half, with 16
// bytes flipped in its middle or emptied, and the damaged inputs that once crashed or stalled it.
// The game resumes its save (or, for what only a new game reads, starts one) on it, names the
// damaged file in its log at a level a default log shows, goes on or goes back to the main menu,
// and quits on request without a crash or a hang: the earlier save stays as it was, and a quit
// from a running game writes its own.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace DamagedContentProgramTestLocal
{
namespace fs = std::filesystem;

enum class Damage
{
    CutInHalf,
    Flipped,
    Emptied,
};

const char* DamageName(Damage damage)
{
    switch (damage)
    {
    case Damage::CutInHalf:
        return "cut in half";
    case Damage::Flipped:
        return "flipped";
    case Damage::Emptied:
        return "emptied";
    }
    return "";
}

// The bytes as the damage leaves them. A cut that would fall just after a line break falls one
// byte earlier, inside the line, as a copy stopped part-way would.
std::string Damaged(std::string bytes, Damage damage)
{
    switch (damage)
    {
    case Damage::CutInHalf:
    {
        size_t half = bytes.size() / 2;
        if (half > 1 && bytes[half - 1] == '\n')
            --half;
        bytes.resize(half);
        break;
    }
    case Damage::Flipped:
    {
        const size_t from = bytes.size() / 2 > 8 ? bytes.size() / 2 - 8 : 0;
        for (size_t i = from; i < from + 16 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
        break;
    }
    case Damage::Emptied:
        bytes.clear();
        break;
    }
    return bytes;
}

// Whether the log line is of a kind the log writes unless its switches file says otherwise.
bool ShownByDefault(const std::string& line)
{
    static const char* const hidden[] = {"GUI",    "Pathfinding",       "Script",          "GFF",
                                         "Animation", "Combat",         "CombatDebug",     "GamesideAnimation",
                                         "GameObjectUpdate", "Stats",   "LayoutStreaming", "TwoDASystem",
                                         "Tirrel"};
    const std::string kind = line.substr(0, line.find('\t'));
    for (const char* off : hidden)
        if (kind == off)
            return false;
    return true;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file and what the line naming it says after each damage (null: that damage is not tried).
struct DamagedFile
{
    // Below the program folder, or below the writable folder with `writable`.
    const char* path;
    const char* cut;
    const char* flipped;
    const char* emptied;
    bool writable = false;
};

// The files below the program folder or the writable folder that a run replaces, and the bytes.
struct Replacement
{
    const char* path;
    std::string bytes;
    bool writable = false;
};

// One clean run leaves the earlier save; each case replaces files, runs the program, waits for
// the line, quits, and then puts the files and the writable folder back as they were.
class DamagedRuns
{
public:
    DamagedRuns()
    {
        if (!m_run.WriteFixture(true))
            return;
        const pid_t pid = m_run.Start({"-autologin=testmod"});
        if (pid <= 0)
            return;
        const bool loaded = m_run.WaitForLogLines("Loading: work of kind 8 finished");
        ::kill(pid, SIGTERM);
        if (m_run.Wait(pid) != 0 || !loaded || !fs::exists(Save()))
            return;
        m_saved = ProgramRun::ReadFile(Save().string());
        fs::copy(m_run.WritableFolder(), Backup(), fs::copy_options::recursive);
        m_ready = true;
    }

    bool IsReady() const { return m_ready; }

    std::string Original(const char* path, bool writable) const
    {
        return ProgramRun::ReadFile(Target(path, writable).string());
    }

    // Replaces the files, starts the program with the arguments (a resume, or a new game that
    // reaches `until` before the quit), and checks what the run leaves.
    void Run(const std::vector<Replacement>& replacements, const std::string& logged, bool newGame = false)
    {
        std::vector<std::string> originals;
        for (const Replacement& r : replacements)
        {
            ASSERT_TRUE(fs::exists(Target(r.path, r.writable))) << r.path;
            originals.push_back(Original(r.path, r.writable));
            WriteBytes(Target(r.path, r.writable), r.bytes);
        }
        // A new game plays the demo up to the damaged file, on the world clock sped up as the demo's
        // own test runs it.
        const pid_t pid = newGame ? m_run.Start({"-autologin=testmod"}, {"QM_TEST_WORLD_CLOCK=8"})
                                  : m_run.Start({"-autoload"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(m_run.WaitForLogLines(logged, 1, 90)) << "no line says: " << logged;
        // The resumed game, or the main menu it went back to ("failed"), quits as a user asks; a
        // new game quits once it runs.
        if (newGame)
            EXPECT_TRUE(m_run.WaitForLogLines("Loading: work of kind 8 finished", 2)) << "the first run's and this one";
        else
            EXPECT_TRUE(m_run.WaitForLogLines("Loading: work of kind 2 f"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(m_run.Wait(pid), 0) << "the program ends cleanly";
        for (const std::string& line : m_run.LogLinesWith(logged))
            EXPECT_TRUE(ShownByDefault(line)) << "a default log shows the line: " << line;
        EXPECT_EQ(ProgramRun::ReadFile(Save().string()), m_saved) << "the earlier save stays";
        const bool running = newGame || !m_run.LogLinesWith("Loading: work of kind 2 finished").empty();
        if (running)
        {
            EXPECT_EQ(m_run.LogLinesWith("SaveBeforeExit: the save finished").size(), 2u)
                << "the quit from a running game writes its save";
        }

        for (size_t i = 0; i < replacements.size(); ++i)
            WriteBytes(Target(replacements[i].path, replacements[i].writable), originals[i]);
        fs::remove_all(m_run.WritableFolder());
        fs::copy(Backup(), m_run.WritableFolder(), fs::copy_options::recursive);
    }

    // Each damage of each file in turn, each file named as the table says.
    void EachDamage(const std::vector<DamagedFile>& files, bool newGame = false)
    {
        for (const DamagedFile& file : files)
            for (const auto& [damage, logged] :
                 {std::pair{Damage::CutInHalf, file.cut}, {Damage::Flipped, file.flipped}, {Damage::Emptied, file.emptied}})
            {
                if (!logged)
                    continue;
                SCOPED_TRACE(std::string(file.path) + ", " + DamageName(damage));
                Run({{file.path, Damaged(Original(file.path, file.writable), damage), file.writable}}, logged, newGame);
            }
    }

private:
    fs::path Target(const char* path, bool writable) const
    {
        return fs::path(writable ? m_run.WritableFolder() : m_run.ProgramFolder()) / path;
    }
    fs::path Save() const
    {
        return fs::path(m_run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1" / "savegame.das";
    }
    fs::path Backup() const { return fs::path(m_run.Root()) / "writable-backup"; }

    ProgramRun m_run;
    std::string m_saved;
    bool m_ready = false;
};

TEST(DamagedContentProgram, CampaignFilesRulesTablesTalkTablesAndMaterialsAreNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage({
        {"modules/testmod/testmod.cif", "testmod.cif\" is refused: it is cut or damaged", nullptr, "testmod.cif\""},
        {"modules/testmod/campaign.ifo", nullptr, nullptr, "\"campaign.ifo\" is empty or could not be read"},
        {"packages/core/data/Black.mat.xml", "File: Black.mat.xml", nullptr, nullptr},
        {"packages/core/data/qm_init.ffx.xml", nullptr, nullptr, "\"qm_init.ffx.xml\" is empty or could not be read"},
        {"packages/core/data/m2da_base.gda", "2DA: the rule table 'm2da_base.gda' could not be read", nullptr, nullptr},
        {"packages/testpack/locale/en-us/testpack_en-us.tlk", "TLK: the talk table 'testpack_en-us.tlk' is refused",
         nullptr, nullptr},
    });
}

TEST(DamagedContentProgram, ModelsMeshesAndPhysicsAssetsAreNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage({
        {"packages/core/data/qm_signpost.mmh", "\"qm_signpost.mmh\" is refused: it is cut or damaged",
         "\"qm_signpost.mmh\" is refused: it is cut or damaged", "\"qm_signpost.mmh\" is empty or could not be read"},
        {"packages/core/data/qm_hero_0.mmh", "\"qm_hero_0.mmh\" is refused: it is cut or damaged",
         "\"qm_hero_0.mmh\" is refused: it is cut or damaged", "\"qm_hero_0.mmh\" is empty or could not be read"},
        {"packages/core/data/qm_lantern.msh", "\"qm_lantern.msh\" is refused: it is cut or damaged",
         "\"qm_lantern.msh\" is refused: it is cut or damaged", "\"qm_lantern.msh\" is empty or could not be read"},
        {"packages/core/data/qm_milestone.phy", "physics asset \"qm_milestone.phy\" is cut or damaged",
         "physics asset \"qm_milestone.phy\" is refused", "\"qm_milestone.phy\" is empty or could not be read"},
    });
    // A model hierarchy whose only node is a cloth without its mesh, as the chunk's signpost and as
    // the hero's model, once crashed the area's load: the object shows as missing.
    const std::string clothRoot =
        ProgramRun::ReadFile(QM_SOURCE_DIR "/fuzz/corpus/ModelHierarchyGff/cloth_root_without_mesh.mmh");
    ASSERT_FALSE(clothRoot.empty());
    for (const char* model : {"qm_signpost", "qm_hero_0"})
    {
        SCOPED_TRACE(model);
        runs.Run({{(std::string("packages/core/data/") + model + ".mmh").c_str(), clothRoot}},
                 std::string("\"") + model + ".mmh\" builds no object");
    }
}

TEST(DamagedContentProgram, AnimationsTheirEventsAndAnimationTreesAreNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage({
        {"packages/core/data/qm_idle.ani", "Animation \"qm_idle.ani\" is cut or damaged",
         "Animation \"qm_idle.ani\" is cut or damaged", "\"qm_idle.ani\" is empty or could not be read"},
        {"packages/core/data/qm_idle.evt", "events \"qm_idle.evt\" are cut or damaged",
         "events \"qm_idle.evt\" are cut or damaged", "\"qm_idle.evt\" is empty or could not be read"},
        {"packages/core/data/qm_hero.anb", "Animation tree \"qm_hero.anb\" is refused",
         "Animation tree \"qm_hero.anb\" is refused", "\"qm_hero.anb\" is empty or could not be read"},
        {"modules/testmod/data/qm_tree.anb", "Animation tree \"qm_tree.anb\" is refused",
         "Animation tree \"qm_tree.anb\" is refused", "\"qm_tree.anb\" is empty or could not be read"},
    });
    // An animation of a length far below a frame, with many events, once posted every event at
    // every loop of each frame: it is refused (its length, or its damaged lists) and the game goes
    // on. The fuzz seed holds the events (the first byte times 16 bytes of them), then the animation.
    const std::string seed = ProgramRun::ReadFile(QM_SOURCE_DIR "/fuzz/corpus/ModelAnimation/tiny_length_many_events");
    ASSERT_GT(seed.size(), 1u);
    const size_t events = static_cast<unsigned char>(seed[0]) * 16u;
    ASSERT_LT(events + 1, seed.size());
    runs.Run({{"packages/core/data/qm_idle.evt", seed.substr(1, events)},
              {"packages/core/data/qm_idle.ani", seed.substr(1 + events)}},
             "Animation \"qm_idle.ani\" is ");
}

TEST(DamagedContentProgram, SoundProjectsAndTheFontMovieAreNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    const char* sounds = "sound project \"qm_sounds.fev\" is refused";
    const char* categories = "sound project \"audio_categories.fev\" is refused";
    const char* fonts = "font movie \"fonts_en-us.gfx\" could not be loaded";
    runs.EachDamage({
        {"qm_sounds.fev", sounds, sounds, sounds},
        {"audio_categories.fev", categories, categories, categories},
        {"packages/core/data/fonts_en-us.gfx", fonts, fonts, fonts},
    });
}

TEST(DamagedContentProgram, TheOptionsKeyBindingsAndAddInsFilesAreNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage({
        // A cut that ends inside a line says so, or that the line is no setting.
        {"Settings/Quellmoor.ini", "The options file ", "Quellmoor.ini holds lines that are no setting",
         "Quellmoor.ini is empty", true},
        {"Settings/KeyBindings.ini", "The key bindings file ", "KeyBindings.ini holds lines that are no setting",
         "KeyBindings.ini is empty", true},
        {"Settings/AddIns.xml", "AddIns.xml' is cut or damaged", "AddIns.xml' is cut or damaged",
         "AddIns.xml' is cut or damaged", true},
    });
}

// What only a new game on the demo reads: the conversation's line cutscene (which once stopped
// the conversation for good, and the quit's save with it), the second area's cutscene and the
// quest's plot file. The line cutscene's flipped bytes fall in its actors' fields, which still
// read as values of their kinds: the cutscene plays with them and the conversation ends.
TEST(DamagedContentProgram, TheDemosCutscenesAndPlotFileAreNamedAndTheConversationGoesOn)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage(
        {
            {"modules/testmod/data/qm_demo_line.cut", "Cutscene \"qm_demo_line.cut\" is ",
             "Dialogue: \"qm_demo_talk.dlg\" ended", "\"qm_demo_line.cut\" is empty or could not be read"},
            {"modules/testmod/data/qm_demo_quest.plo", "plot file \"qm_demo_quest.plo\" is cut or damaged",
             "plot file \"qm_demo_quest.plo\" is cut or damaged", "plot file \"qm_demo_quest.plo\" did not load"},
        },
        true);
    // The conversation passes the line whose cutscene it cannot read, and ends.
    runs.Run({{"modules/testmod/data/qm_demo_line.cut", std::string()}}, "Dialogue: \"qm_demo_talk.dlg\" ended", true);
}

TEST(DamagedContentProgram, TheSecondAreasCutsceneIsNamed)
{
    DamagedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    runs.EachDamage({{"modules/testmod/data/qm_demo_scene.cut", "Cutscene \"qm_demo_scene.cut\" is ",
                      "Cutscene \"qm_demo_scene.cut\" is ", "\"qm_demo_scene.cut\" is empty or could not be read"}},
                    true);
}
}
