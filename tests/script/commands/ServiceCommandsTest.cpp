// The service commands against real rules and talk tables read from the test folder and against
// recording doubles of the online features, the graphics front end, the GUI, the game modes and
// the options.
#include "tests/script/commands/ServiceCommandsSupport.h"

#include "client/CClientExoApp.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"
#include "story/conversation/CAmbientDialogManager.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

namespace ServiceCommandsTestLocal
{
namespace
{
using namespace CommandsTest;

// Takes the place of the table manager's sleep function and returns at once, so loading never
// waits.
void NoPause(uint32_t)
{
}

class ServiceCommands : public ServiceCommandsFixture
{
protected:
    // The global pointers are cleared while rules and talk still exist, because members are
    // destroyed after this body. A dialogue manager is local to its test and already gone by now,
    // so just its pointer is reset here.
    ~ServiceCommands() override
    {
        CRules::SetInstance(nullptr);
        CTlkTable::SetInstance(nullptr);
        CAmbientDialogManager::SetInstance(nullptr);
    }

    // Table 42 is the worksheet "mytable": rows 3 and 5 of a label, a count and a weight.
    void LoadRules()
    {
        using namespace GdaTest;
        // The master table links a table number to a worksheet, and the worksheet name is also the
        // file name: 42 leads to "mytable" and so to mytable.gda.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(42), S(u"mytable")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table table;
        table.columns = {{H(u"ID"), Kind::Int},
                         {H(u"Label"), Kind::String},
                         {H(u"Count"), Kind::Int},
                         {H(u"Weight"), Kind::Float}};
        // Row ids are not positions: 3 and 5 sit at positions 0 and 1, and the gap at 4 serves as
        // the missing row in the tests.
        table.rows = {{I(3), S(u"three"), I(30), F(1.5f)}, {I(5), S(u"five"), I(50), F(2.5f)}};
        folder.Add("mytable.gda", AsString(Write(table)));
        C2DAManager::SetSleepFunction(&NoPause);
        // Both files have to be in the folder and the sleep function replaced before this call,
        // which does the reading.
        rules.LoadTables();
        CRules::SetInstance(&rules);
    }

    void LoadTalkTables()
    {
        // Ids 500 and 501 are the title and text a script passes for a screenshot. The six-digit
        // ids are looked up by the screenshot command itself, for its label and its announcement.
        folder.Add("core_en-us.tlk", TlkTest::AsString(TlkTest::Write({{1000, u"He bows"},
                                                                        {500, u"Title"},
                                                                        {501, u"Text"},
                                                                        {398835, u"Story"},
                                                                        {398834, u"Achievement"},
                                                                        {400315, u"Achievement again"},
                                                                        {396028, u"Screenshot taken"}},
                                                                       16)));
        // The female table holds just id 1000, the one text that differs by gender in these tests.
        folder.Add("core_en-us_f.tlk", TlkTest::AsString(TlkTest::Write({{1000, u"She bows"}}, 4)));
        // A failed load returns from this helper before the table is installed.
        ASSERT_TRUE(talk.Load(u"core"));
        CTlkTable::SetInstance(&talk);
    }

    CRules rules;
    CTlkTable talk;
};

TEST_F(ServiceCommands, RulesTableCellsByIdOrTrimmedNameAndTrimmedColumn)
{
    LoadRules();
    // Read from the last push to the first, the arguments are table, column, row and an optional
    // table name. A table of -1 hands the choice to the name, which is trimmed and matched without
    // regard to case; with table 42 the empty name in the second call plays no part. Command 841
    // takes the hash of a column name instead of the name.
    const std::vector<Captured> values = Values(
        ScriptAssembler()
            // table -1, " Label ", row 3, " MyTable "
            .String(" MyTable ").Int(3).String(" Label ").Int(-1).Command(9, 4)
            .String("").Int(5).String("label").Int(42).Command(13, 4)
            .String("MYTABLE").Int(3).String("\tCount ").Int(-1).Command(667, 4)
            .Int(5).String("Weight").Int(42).Command(138, 3)
            .Int(3).String("nothing").Int(42).Command(667, 3)
            .Int(4).String("Count").Int(42).Command(667, 3)
            .Int(5).Int(static_cast<int32_t>(GdaTest::H(u"count"))).Int(42).Command(841, 3)
            .Int(5).Int(static_cast<int32_t>(GdaTest::H(u"count"))).Int(-1).Command(841, 3));
    // The size is checked first, because the lines below index the values directly.
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[0].s, u"three");
    // Command 13 returns text like command 9, but under its own value type.
    EXPECT_EQ(values[1].type, 96);
    EXPECT_EQ(values[1].s, u"five");
    EXPECT_EQ(values[2].i, 30);
    EXPECT_EQ(values[3].f, 2.5f);
    EXPECT_EQ(values[4].i, 0) << "missing column";
    EXPECT_EQ(values[5].i, 0) << "missing row";
    // The script hashes "count" while the column was written as "Count": the hash does not depend
    // on case.
    EXPECT_EQ(values[6].i, 50);
    EXPECT_EQ(values[7].i, 0) << "the hashed form has no name lookup";
}

TEST_F(ServiceCommands, RulesTableSizesAndRowIds)
{
    LoadRules();
    // Command 856 turns a position into a row id: position 1 gives 5, position 0 gives 3 and
    // position 2, past the end, gives -1. Command 11 counts the rows, 2 whether the table is found
    // by number or by name. Command 12 counts the columns, 4. A table of -1 without a name and the
    // unknown table 77 both count as 0.
    const std::vector<Captured> values = Values(ScriptAssembler()
                                                    .Int(1).Int(42).Command(856, 2)
                                                    .String("mytable").Int(0).Int(-1).Command(856, 3)
                                                    .Int(2).Int(42).Command(856, 2)
                                                    .Int(42).Command(11, 1)
                                                    .String(" mytable").Int(-1).Command(11, 2)
                                                    .Int(42).Command(12, 1)
                                                    .Int(-1).Command(12, 1)
                                                    .Int(77).Command(11, 1));
    ASSERT_EQ(values.size(), 8u);
    const int32_t expected[] = {5, 3, -1, 2, 2, 4, 0, 0};
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].i, expected[i]) << i;
}

TEST_F(ServiceCommands, TheTalkTableKeepsTheGenderAScriptAskedFor)
{
    LoadTalkTables();
    // The order matters: command 179 has no gender argument and answers with the one that the last
    // command 14 set. Gender 1 makes both lookups female, then 7 turns both back to male. Id 999
    // is in neither table and gives empty text.
    const std::vector<Captured> values = Values(ScriptAssembler()
                                                    .Int(1).Int(1000).Command(14, 2)
                                                    .Int(1000).Command(179, 1)
                                                    .Int(7).Int(1000).Command(14, 2)
                                                    .Int(1000).Command(179, 1)
                                                    .Int(0).Int(999).Command(14, 2));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].s, u"She bows");
    EXPECT_EQ(values[1].s, u"She bows") << "the choice stays for later lookups";
    EXPECT_EQ(values[2].s, u"He bows") << "an unknown gender is male";
    EXPECT_EQ(values[3].s, u"He bows");
    EXPECT_EQ(values[4].s, u"");
}

TEST_F(ServiceCommands, AutomaticScreenshotsTakeTheirLabelAndAnnounceThemselves)
{
    LoadTalkTables();
    services.Register();
    RecordingGameModes modes;
    RecordingGUI gui;
    // The command just needs a party to be present, so one made with invalid ids will do.
    CCParty party(InvalidObjectId, InvalidObjectId);
    game.modes = &modes;
    game.gui = &gui;
    game.party = &party;

    struct Case
    {
        int32_t kind;
        int32_t titleId;
        bool screenshots;
        bool notification;
        bool hasParty;
        const char* expected; // empty: no screenshot
    };
    // Kinds 0 and 2 share the story label, and 1 and 3 each have their own. Kind 9 has no label,
    // yet the picture is still taken with that field empty. Title id 502 has no text, and that
    // alone stops the screenshot, as does the option being off. Turning off the notification or
    // removing the party leaves the screenshot as it was.
    const Case cases[] = {
        {0, 500, true, true, true, "1|Title|Text|Story|shot"},
        {1, 500, true, true, true, "1|Title|Text|Achievement|shot"},
        {2, 500, true, true, true, "1|Title|Text|Story|shot"},
        {3, 500, true, true, true, "1|Title|Text|Achievement again|shot"},
        {9, 500, true, true, true, "1|Title|Text||shot"},
        {0, 502, true, true, true, ""},
        {0, 500, false, true, true, ""},
        {0, 500, true, false, true, "1|Title|Text|Story|shot"},
        {0, 500, true, true, false, "1|Title|Text|Story|shot"},
    };
    for (const Case& c : cases)
    {
        // The doubles outlive each case, so the records of the previous one are dropped first.
        modes.screenshots.clear();
        gui.alerts.clear();
        services.options.ints["AutoScreenshots"] = c.screenshots;
        services.options.ints["AutoScreenshotsNotification"] = c.notification;
        game.party = c.hasParty ? &party : nullptr;
        // The title id is pushed after the text id because it comes earlier in the argument list.
        // The command leaves no value, hence the size of 0.
        EXPECT_EQ(Values(ScriptAssembler().String("shot").Int(c.kind).Int(501).Int(c.titleId).Int(5).Command(599, 5))
                      .size(),
                  0u);
        const std::string expected = c.expected;
        EXPECT_EQ(modes.screenshots, expected.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{expected})
            << c.kind << " " << c.titleId;
        // The announcement needs three things at once: a screenshot that was taken, the
        // notification option and a party to show it to.
        const bool alerted = !expected.empty() && c.notification && c.hasParty;
        EXPECT_EQ(gui.alerts, alerted ? std::vector<std::string>{"Screenshot taken||0"} : std::vector<std::string>{})
            << c.kind << " " << c.titleId;
    }

    // Without arguments nothing is popped: the ids 0 have no text, so nothing is taken either.
    modes.screenshots.clear();
    // The 8 is a marker already on the stack. Finding it there afterwards proves that a call with
    // no arguments pops nothing.
    const std::vector<Captured> values = Values(ScriptAssembler().Int(8).Command(599, 0));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].i, 8);
    EXPECT_TRUE(modes.screenshots.empty());
}

TEST_F(ServiceCommands, AchievementsStatisticsAndTelemetryReachTheOnlineFeatures)
{
    services.Register();
    // Within this test the name hides the fixture's game layer. The code packs four letters into
    // one number: G, A, M, E are 47, 41, 4D, 45 in hex, so the telemetry line below shows
    // 1195461957.
    const int32_t game = static_cast<int32_t>(CClientExoApp::TelemetryCode("GAME"));
    const int32_t quest = static_cast<int32_t>(CClientExoApp::TelemetryCode("QSAC"));
    // Twelve commands leave eight values, as the unlocks, the statistic update and the telemetry
    // return nothing. For achievement 6 the amounts 2, 1 and 5 bring the count to 2, 3 and 8,
    // giving 0, 1 and 0: success is reported once, on reaching 3. Achievement 4 was unlocked
    // directly, so counting it up gives 0.
    const std::vector<Captured> values = Values(ScriptAssembler()
                                                    .String("first_blood").Command(638, 1)
                                                    .Int(4).Command(616, 1)
                                                    .String("first_blood").Command(629, 1)
                                                    .String("other").Command(629, 1)
                                                    .Int(4).Command(603, 1)
                                                    .Int(2).Int(6).Command(617, 2)
                                                    .Int(1).Int(6).Command(617, 2)
                                                    .Int(5).Int(6).Command(617, 2)
                                                    .Int(5).Int(4).Command(617, 2)
                                                    .String("note").Float(1.5f).Int(2).Int(1).String("kills").Command(639, 5)
                                                    .Int(3).String("kills").Command(640, 2)
                                                    .String("done").Int(quest).Int(game).Command(630, 3));
    ASSERT_EQ(values.size(), 8u);
    const int32_t expected[] = {1, 0, 1, 0, 1, 0, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(values[i].i, expected[i]) << i;
    // Requesting a statistic answers with a float of 0, even though the double reports that the
    // request succeeded.
    EXPECT_EQ(values[7].type, TypeFloat);
    EXPECT_EQ(values[7].f, 0.0f);
    // The achievement calls are missing here because the double keeps them as state. The telemetry
    // script passes three arguments, and the count it did not give arrives as 0.
    EXPECT_EQ(services.online.calls,
              (std::vector<std::string>{"stat kills 1 2 1.500000 note", "request kills 3",
                                        "telemetry 1195461957 1364410691 done 0"}));
    EXPECT_EQ(0x47414D45, game) << "codes are spelt from the most significant byte";
}

TEST_F(ServiceCommands, FrameBufferEffectsPassToTheGraphicsFrontEnd)
{
    services.Register();
    // The effect is the first argument and so the last one pushed: "Blur" is the effect and
    // "Bloom" its resource. The 2 given to command 804 arrives as true and is logged as 1, so any
    // test of the raw number would fail.
    Values(ScriptAssembler()
               .Float(0.25f).String("Bloom").String("Blur").Command(803, 3)
               .Int(2).String("Blur").Command(804, 2)
               .Int(0).String("Blur").Command(804, 2));
    EXPECT_EQ(services.graphics.calls,
              (std::vector<std::string>{"float Blur Bloom 0.250000", "active Blur 1", "active Blur 0"}));
}

TEST_F(ServiceCommands, TacticsPresetsOfACreature)
{
    // One creature has a tactics component and the other has none, which separates an unknown
    // preset from a creature that cannot hold presets.
    CCCreature creature(InvalidObjectId);
    ASSERT_TRUE(creature.CreateTactics());
    CCCreature untrained(InvalidObjectId);
    const int32_t id = TestWorld::Id(creature);
    ScriptAssembler code;
    // A preset that was never added is not applied.
    code.Int(7);
    PushObject(code, id).Command(366, 2);
    PushObject(code, id).Command(365, 1);
    // Command 367 adds a preset to the creature's list. The second 3 finds itself already there,
    // so the list ends as 3, 4 with no duplicate and the first order kept.
    for (int32_t preset : {3, 4, 3})
    {
        code.Int(preset);
        PushObject(code, id).Command(367, 2);
    }
    // Preset 4 now exists, so command 366 makes it current and command 365 reads it back.
    code.Int(4);
    PushObject(code, id).Command(366, 2);
    PushObject(code, id).Command(365, 1);
    code.Int(9);
    PushObject(code, TestWorld::Id(untrained)).Command(366, 2);
    PushObject(code, TestWorld::Id(untrained)).Command(365, 1);
    const std::vector<Captured> values = Values(code);
    // Just the three reads by command 365 leave a value; adding and applying presets push nothing.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].i, 0);
    EXPECT_EQ(values[1].i, 4);
    EXPECT_EQ(values[2].i, 0) << "a creature without tactics has no preset";
    EXPECT_EQ(creature.GetTactics()->GetPresetIds(), (std::vector<int32_t>{3, 4}));
}

TEST_F(ServiceCommands, AmbientDialoguesStopBySpeakerOrAll)
{
    CAmbientDialogManager dialogs;
    CAmbientDialogManager::SetInstance(&dialogs);
    // Speaker 5 is started twice on purpose: a single stop must leave no entry for it, and speaker
    // 6 has to remain.
    for (ObjectId speaker : {5u, 6u, 5u})
        dialogs.StartDialog(speaker, nullptr, false);
    ScriptAssembler code;
    PushObject(code, 5).Command(626, 1);
    std::vector<Captured> values = Values(code);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].i, 1);
    EXPECT_EQ(dialogs.GetOwners(), (std::vector<ObjectId>{6u}));
    ScriptAssembler all;
    // The object -1 stands for every speaker, so the remaining dialogue of speaker 6 ends as well.
    PushObject(all, -1).Command(626, 1);
    values = Values(all);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].i, 1);
    EXPECT_TRUE(dialogs.GetOwners().empty());
}

TEST_F(ServiceCommands, OnlyADebuggingModuleLetsAScriptBreakIntoTheDebugger)
{
    // The command returns 0 in all three situations, so whether a break was requested can be seen
    // just in the machine's own value.
    EXPECT_EQ(commands.RunCommand(16, 0), 0);
    EXPECT_EQ(machine->GetDebuggerBreak(), 0) << "no module";

    CCModule module(YDBase::YDString(u"Single Player"));
    game.module = &module;
    module.SetDebuggingEnabled(false);
    EXPECT_EQ(commands.RunCommand(16, 0), 0);
    EXPECT_EQ(machine->GetDebuggerBreak(), 0) << "debugging switched off";

    module.SetDebuggingEnabled(true);
    EXPECT_EQ(commands.RunCommand(16, 0), 0);
    EXPECT_EQ(machine->GetDebuggerBreak(), 1);
    // The request is withdrawn so that it does not outlast the check. The module pointer is
    // cleared next, because the module is a local that is destroyed before the fixture.
    machine->RequestDebuggerBreak(0);
    game.module = nullptr;
}

TEST_F(ServiceCommands, OptionsAndTheCharacterGeneratorPreload)
{
    services.Register();
    services.options.ints["DifficultyLevel"] = 3;
    services.options.ints["GraphicsDetailLevel"] = 2;
    RecordingGUI gui;
    game.gui = &gui;
    // Command 15 reads the difficulty and 851 the graphics detail. Command 390 triggers the
    // preload and leaves no value, so three commands give two results.
    const std::vector<Captured> values = Values(ScriptAssembler().Command(15, 0).Command(851, 0).Command(390, 0));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].i, 3);
    EXPECT_EQ(values[1].i, 2);
    EXPECT_EQ(gui.preloads, 1);
}
}
}
