// The audio director's event projects over the headless sound kit: the registry with its user
// counts against the kit's load and release counts, refused names, the declared list following
// rules table 157 as it changes, the sound-set variant pools after a seeded generator, and the
// director's side of the creature's sound sets.

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentBank.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"
#include "FMOD/DirectorSoundSets.h"
#include "tests/FMOD/KitFolder.h"

#include "base/math/CrtRandom.h"
#include "platform/fmod/StandIn.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace AudioDirectorProjectsTestLocal
{
namespace Control = FmodStandIn::Control;
using YDBase::YDString;

// The key is a bare column number, while the ID and label columns go through H. WriteTable adds
// the column only when asked, so a table can lack it altogether.
constexpr uint32_t kPrecacheColumn = 0x0C64DDBAu;

YDString W(const std::string& text)
{
    YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Stands in as the tables' sleep function, so that a wait asked for through it returns at once.
void ProjectsNoPause(uint32_t) {}

// One event with the path "<name>/g/e" and its own wave bank file, so that BankOpened can tell the
// projects apart. The group's properties hold a whole number, a fraction and a text that is no
// number, which the sound-set test reads back as integers.
Fixtures::SoundProject ProjectNamed(const std::string& name)
{
    Fixtures::SoundProject project;
    project.name = name;
    Fixtures::SoundEvent& event = project.AddEvent("g/e");
    event.bank = name + "_bank";
    project.groups[0].properties = {{"Disable2DAProbabilities", "int", "1"}, {"weight", "float", "2.75"},
                                    {"note", "text", "quiet"}};
    return project;
}

struct ProjectRow
{
    int32_t id;
    const char* label;
    bool precache;
};

// Each test starts with a folder of small projects and an initialised director. Projects are found
// relative to the working folder, so whatever may load one has to enter the kit folder first, as
// LoadList and Acquire do.
class DirectorProjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        C2DAManager::SetSleepFunction(&ProjectsNoPause);
        Fixtures::SoundProject categories;
        categories.name = "audio_categories";
        kit.Write("audio_categories.fev", categories.Text());
        // The music project is really written, so its refusal in a test comes from the name and
        // not from a missing file.
        for (const char* name : {"alpha", "beta", "gamma", "music", "ss"})
        {
            kit.Write(std::string(name) + ".fev", ProjectNamed(name).Text());
            kit.Write(std::string(name) + "_bank.fsb", Fixtures::SoundBankBytes(64));
        }
        // The working folder holds only until SetUp returns, which is why later loads enter it
        // again.
        KitFolderTest::WorkingFolder here(kit.Path());
        ASSERT_TRUE(director.Initialize(true, nullptr));
        previousRules = CRules::GetInstance();
    }
    void TearDown() override
    {
        // A test may have shut the director down already, so this can be the second call in a row
        // and has to do no harm.
        director.Shutdown();
        // The installed rules may be the fixture's own object, which dies with the fixture, so the
        // earlier pointer goes back first.
        CRules::SetInstance(previousRules);
        C2DAManager::SetSleepFunction(nullptr);
        EXPECT_EQ(Control::LiveAllocations(), 0);
        Control::ResetAll();
    }

    // Table 157 as the rules-table builder writes it; the rules object is (re)loaded with it.
    void WriteTable(const std::vector<ProjectRow>& rows, bool withPrecache = true)
    {
        using namespace GdaTest;
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(157), S(u"soundprojects")}};
        // A fresh source and rules object for each version of the table, as a content change
        // brings new files.
        CRules::SetInstance(previousRules);
        // This assignment destroys the rules object of the previous table version. The instance
        // was put back just before, so the global pointer does not name a dead object in between.
        rules = std::make_unique<CRules>();
        tables = std::make_unique<QmTest::ScriptFolder>();
        // The master table leads from number 157 to the worksheet name, and that name is also the
        // stem of the file added below.
        tables->Add("m2da_base.gda", Bytes(Write(master)));
        Table table;
        table.columns = {{H(u"ID"), Kind::Int}, {H(u"label"), Kind::String}};
        if (withPrecache)
            table.columns.push_back({kPrecacheColumn, Kind::Bool});
        for (const ProjectRow& row : rows)
        {
            // The label is widened character by character, which is right for plain ASCII labels
            // only.
            const std::string label(row.label);
            // Cells follow the order of the columns, so the precache cell has to come last, and
            // only when its column was added.
            table.rows.push_back({I(row.id), S(std::u16string(label.begin(), label.end()))});
            if (withPrecache)
                table.rows.back().push_back(B(row.precache));
        }
        tables->Add("soundprojects.gda", Bytes(Write(table)));
        // The tables are read before the object is installed, so the director meets only a loaded
        // table.
        rules->LoadTables();
        CRules::SetInstance(rules.get());
    }
    // The answer is no count of projects: the tests get 0 without rules or without table 157, and
    // 1 once the table is read, even when it has no rows.
    int32_t LoadList()
    {
        KitFolderTest::WorkingFolder here(kit.Path());
        return director.LoadDeclaredProjects();
    }
    bool Acquire(const std::string& name, bool precache = false)
    {
        KitFolderTest::WorkingFolder here(kit.Path());
        return director.AcquireProject(W(name), precache);
    }
    // Whether the kit opened the project's wave bank (a precache reads it).
    static bool BankOpened(const std::string& project)
    {
        // The search covers every file call recorded since the last clearing, so a bank opened
        // early in a test still counts later on. Matching part of the argument leaves the folder
        // in front of the name out of it.
        for (const FmodStandIn::FileCall& call : Control::FileCalls())
            if (call.call == "open" && call.argument.find(project + "_bank.fsb") != std::string::npos)
                return true;
        return false;
    }
    // "name loads/releases" for every project the kit saw.
    static std::vector<std::string> Counts()
    {
        // The order is the kit's own, and the expected lists rely on it: beta stands before alpha
        // where beta was acquired first.
        std::vector<std::string> out;
        for (const FmodStandIn::ProjectRecord& project : Control::Projects())
            if (project.name != "audio_categories")
                out.push_back(project.name + " " + std::to_string(project.loads) + "/" +
                              std::to_string(project.releases));
        return out;
    }
    std::vector<std::string> Declared() const
    {
        std::vector<std::string> out;
        for (const AudioDirector::DeclaredProject& project : director.GetDeclaredProjects())
            out.push_back(project.name.ToNarrow().c_str() + std::string(" ") + project.fileName.ToNarrow().c_str());
        return out;
    }

    QmTest::LogCapture log;
    QmTest::ScratchFolder kit;
    std::unique_ptr<QmTest::ScriptFolder> tables;
    std::unique_ptr<CRules> rules;
    CRules* previousRules = nullptr;
    // Declared last and so destroyed first, while the rules, the tables, the folder and the log
    // still exist.
    AudioDirector director;
};

TEST_F(DirectorProjects, TwoAcquiresLoadOnceAndTheLastReleaseOrAForcedOneUnloads)
{
    ASSERT_TRUE(Acquire("alpha"));
    ASSERT_TRUE(Acquire("alpha"));
    EXPECT_EQ(director.GetEventGroupUsers(W("alpha")), 2);
    // Two users become one, so the kit sees no release yet. The next call takes the count to zero
    // and unloads, and a third finds nobody left and answers false.
    EXPECT_TRUE(director.ReleaseProject(W("alpha"), false));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"alpha 1/0"}));
    EXPECT_TRUE(director.ReleaseProject(W("alpha"), false));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"alpha 1/1"}));
    EXPECT_FALSE(director.ReleaseProject(W("alpha"), false));

    // Through the interface the game calls: two loads, one unload, one forced unload.
    Ydrin::IAudioDirector& audio = director;
    {
        KitFolderTest::WorkingFolder here(kit.Path());
        EXPECT_TRUE(audio.LoadEventGroup(W("beta")));
        EXPECT_TRUE(audio.LoadEventGroup(W("beta")));
    }
    EXPECT_TRUE(audio.UnloadEventGroup(W("beta"), false));
    EXPECT_EQ(director.GetEventGroupUsers(W("beta")), 1);
    EXPECT_TRUE(audio.UnloadEventGroup(W("beta"), true));
    EXPECT_EQ(director.GetEventGroupUsers(W("beta")), 0);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"alpha 1/1", "beta 1/1"}));

    // Shut-down deletes every bank whatever its count.
    ASSERT_TRUE(Acquire("gamma"));
    // With two users on gamma, shut-down still makes one release in the kit and not two.
    ASSERT_TRUE(Acquire("gamma"));
    director.Shutdown();
    EXPECT_EQ(Counts(), (std::vector<std::string>{"alpha 1/1", "beta 1/1", "gamma 1/1"}));
}

TEST_F(DirectorProjects, MusicEmptyUnsafeAndMissingNamesAreRefusedAndUnsafeOnesOpenNoFile)
{
    EXPECT_FALSE(Acquire("music")) << "the music system's project";
    EXPECT_FALSE(Acquire(""));
    EXPECT_FALSE(Acquire("missing"));
    // The missing project above may have touched files, so the record is cleared to let the check
    // below speak for the unsafe names alone.
    Control::ClearCalls();
    const size_t before = log.Lines("Audio").size();
    // The names cover a step to the parent folder, a leading dot, a path separator, a drive colon
    // and a dot alone. Each must add exactly one line to the log, hence the count of five.
    for (const char* name : {"../alpha", ".alpha", "a/alpha", "c:alpha", "."})
        EXPECT_FALSE(Acquire(name)) << name;
    EXPECT_TRUE(Control::FileCalls().empty());
    const std::vector<std::string> lines = log.Lines("Audio");
    ASSERT_EQ(lines.size(), before + 5);
    EXPECT_EQ(lines.at(before), "Refused the sound project name \"../alpha\": it is no plain file name");
    EXPECT_TRUE(Counts().empty());
    EXPECT_EQ(director.GetEventGroupUsers(W("missing")), 0);
}

TEST_F(DirectorProjects, TheDeclaredListFollowsTable157AsRowsComeAndGo)
{
    EXPECT_EQ(LoadList(), 0) << "no rules";
    CRules empty;
    CRules::SetInstance(&empty);
    EXPECT_EQ(LoadList(), 0) << "no table 157";
    EXPECT_TRUE(Declared().empty());

    // Row 2 has an empty label and is skipped without spoiling the load. Beta gets one user from
    // the test and one from its row, which makes two.
    WriteTable({{0, "alpha", true}, {1, "beta", false}, {2, "", false}});
    ASSERT_TRUE(Acquire("beta")) << "acquired elsewhere too";
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(Declared(), (std::vector<std::string>{"alpha alpha.fev", "beta beta.fev"}));
    EXPECT_EQ(director.GetEventGroupUsers(W("beta")), 2);
    EXPECT_TRUE(BankOpened("alpha")) << "precached on the row's word";
    EXPECT_FALSE(BankOpened("beta"));

    // beta's row goes, gamma's comes: beta keeps its other user, gamma loads once.
    WriteTable({{0, "alpha", true}, {3, "gamma", true}}, false);
    // Loading twice from the same table must change nothing: alpha and gamma stay at one load
    // each, and beta loses only the user its row had given it.
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(Declared(), (std::vector<std::string>{"alpha alpha.fev", "gamma gamma.fev"}));
    EXPECT_EQ(director.GetEventGroupUsers(W("beta")), 1);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"beta 1/0", "alpha 1/0", "gamma 1/0"}));

    EXPECT_FALSE(BankOpened("gamma")) << "a missing precache cell reads false";
    WriteTable({{3, "gamma", false}});
    EXPECT_EQ(LoadList(), 1);
    // Alpha had its row as its only user and is unloaded with it, while beta lives on through the
    // test's own acquire.
    EXPECT_EQ(Counts(), (std::vector<std::string>{"beta 1/0", "alpha 1/1", "gamma 1/0"}));
}

TEST_F(DirectorProjects, APrecacheFailureKeepsTheProjectDeclaredAndAnUnsafeLabelIsLeftOut)
{
    WriteTable({{0, "alpha", true}, {1, "../beta", false}});
    // Only the reading of the wave data fails. The project file itself loads, so the row keeps its
    // one user.
    Control::FailCall("EventGroup::loadEventData", FMOD::kErrFileBad, 1);
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(Declared(), (std::vector<std::string>{"alpha alpha.fev"}));
    EXPECT_EQ(director.GetEventGroupUsers(W("alpha")), 1);
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(director.GetEventGroupUsers(W("alpha")), 1) << "not acquired again";
    // The row going releases it.
    WriteTable({});
    EXPECT_EQ(LoadList(), 1);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"alpha 1/1"}));
}

TEST_F(DirectorProjects, AForcedReleaseLeavesTheEventsOfItsInstancesInvalid)
{
    ASSERT_TRUE(Acquire("alpha"));
    ASSERT_TRUE(Acquire("alpha"));
    std::unique_ptr<YdrinPrivate::CContent> content(director.GetRenderer()->CreateContent());
    KitFolderTest::WorkingFolder here(kit.Path());
    ASSERT_TRUE(content->Setup(W("alpha/g/e"), false, false));
    ASSERT_TRUE(content->Start(false));
    // Two users still hold alpha, so it is the forced flag alone that unloads it under the playing
    // instance.
    EXPECT_TRUE(director.ReleaseProject(W("alpha"), true));
    EXPECT_FALSE(content->IsValid());
    EXPECT_FALSE(content->IsPlaying(false));
    EXPECT_FALSE(content->Stop(true));
    // The working folder still holds alpha.fev, yet the instance does not bring the project back
    // by itself.
    EXPECT_FALSE(content->EnsureEvent());
}

TEST_F(DirectorProjects, VariantsAreDrawnInTheRuntimesOrderAndARefillLeavesOutTheLastOne)
{
    ASSERT_TRUE(Acquire("alpha"));
    EXPECT_EQ(director.NextVariant(W("alpha"), 4), -1) << "no pool";
    EXPECT_EQ(director.NextVariant(W("none"), 4), -1);
    EXPECT_FALSE(director.RefillVariants(W("none"), 4, {1}));

    // The shared generator and the local state start from the same seed, so the loop below can
    // foretell the draws. Nothing between here and the draws may take a number from the shared
    // generator, or the two sequences part.
    YDBase::CrtRandom::Seed(7);
    uint32_t state = 7;
    std::vector<int32_t> pool{10, 20, 30, 40};
    std::vector<int32_t> expected;
    while (!pool.empty())
    {
        // The step modulo the number of lines left picks the index, and erasing keeps the others
        // in order. A step of 6 with four lines left gives index 2, so 30 is drawn and 10, 20, 40
        // remain.
        const size_t at = size_t(YDBase::CrtRandom::Step(state)) % pool.size();
        expected.push_back(pool[at]);
        pool.erase(pool.begin() + std::ptrdiff_t(at));
    }
    ASSERT_TRUE(director.RefillVariants(W("alpha"), 4, {10, 20, 30, 40}));
    EXPECT_FALSE(director.RefillVariants(W("alpha"), 4, {1, 2})) << "the pool exists";
    std::vector<int32_t> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(director.NextVariant(W("alpha"), 4));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(director.NextVariant(W("alpha"), 4), -1);

    // The refill after the last draw holds the others.
    ASSERT_TRUE(director.RefillVariants(W("alpha"), 4, {10, 20, 30, 40}));
    std::vector<int32_t> left = director.FindProject(W("alpha"))->VariantPools().at(4);
    std::vector<int32_t> others{10, 20, 30, 40};
    // Only the last drawn line is missing and the given order stays: had 20 come last, the pool
    // would hold 10, 30, 40.
    others.erase(std::find(others.begin(), others.end(), expected.back()));
    EXPECT_EQ(left, others);

    // A set of one plays again after its refill, and a refill-and-draw loop ends.
    ASSERT_TRUE(director.RefillVariants(W("alpha"), 9, {5}));
    // Leaving out the last line would empty a set of one for good, so here the refill keeps it.
    EXPECT_EQ(director.NextVariant(W("alpha"), 9), 5);
    EXPECT_EQ(director.NextVariant(W("alpha"), 9), -1);
    ASSERT_TRUE(director.RefillVariants(W("alpha"), 9, {5}));
    EXPECT_EQ(director.NextVariant(W("alpha"), 9), 5);
}

TEST_F(DirectorProjects, TheInstalledSoundSetSideLoadsAnswersAndDealsFromTheDirector)
{
    DirectorSoundSets sets(director);
    // The services are global and the object is local to this test, so the previous one has to be
    // installed again before the test returns.
    SoundSetServices* previous = SoundSetServices::Install(&sets);
    SoundSetServices& services = SoundSetServices::Get();
    {
        KitFolderTest::WorkingFolder here(kit.Path());
        ASSERT_TRUE(services.Load(W("ss")));
        EXPECT_FALSE(services.Load(W("nothing")));
    }
    int32_t value = 0;
    EXPECT_TRUE(services.GetProperty(W("ss"), W("g"), W("Disable2DAProbabilities"), value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(services.GetProperty(W("ss"), W("g"), W("weight"), value));
    // The property holds 2.75 and the integer answer drops the fraction. The text property and the
    // unknown group below give no value at all.
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(services.GetProperty(W("ss"), W("g"), W("note"), value));
    EXPECT_FALSE(services.GetProperty(W("ss"), W("VO"), W("weight"), value));

    // The creature's loop: draw, refill with the entry's lines on -1, draw again.
    EXPECT_LE(services.GetNextEvent(W("ss"), 5), 0);
    services.RegisterEvents(W("ss"), 5, {51, 52});
    const int32_t first = services.GetNextEvent(W("ss"), 5);
    const int32_t second = services.GetNextEvent(W("ss"), 5);
    // The generator is not seeded here, so the order is open and the two lines are compared as a
    // set.
    EXPECT_EQ(std::set<int32_t>({first, second}), (std::set<int32_t>{51, 52}));
    EXPECT_LE(services.GetNextEvent(W("ss"), 5), 0);
    // The refill leaves out the second line. If 51 came first and 52 second, only 51 is in the
    // pool, so the next draw is certain whatever the generator gives.
    services.RegisterEvents(W("ss"), 5, {51, 52});
    EXPECT_EQ(services.GetNextEvent(W("ss"), 5), first) << "the line just played waits a turn";

    services.Release(W("ss"));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"ss 1/1"}));
    SoundSetServices::Install(previous);
}
}
