// The movies' commands through the kit's hooks: keys and replacement, values read and written,
// messages sent at once and posted for the next frame, the call forms with good and bad values,
// the argument stream's kinds, contexts and forced frames.

#include "GUITestSupport.h"

#include "gui/framework/GUIMessages.h"
#include "gui/framework/InterfaceQueries.h"
#include "gui/framework/MovieCommandTable.h"
#include "base/hash/Crc32.h"
#include "input/InputContextManager.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/tlk/CTlkTable.h"
#include "tests/resources/tlk/TlkTestFiles.h"
#include "tools/fixtures/DesignerTagText.h"

#include <tuple>

// Plays movie commands against a running interface and checks what they do to token values,
// tables, contexts and messages. The fixtures start the GUI, show a screen and keep its movie; the
// tests then send text commands with Command and read the result with Answer, or use Call, which
// returns its result directly. Messages end at a probe registered as a token root, so a test can
// tell delivery at once from delivery in gui->Update. A derived fixture installs rules tables and
// a talk table before the interface starts. Token roots and the context stack outlive a test, so
// the fixtures remove or clear them.
#define QM_MOVIE_COMMAND_TEST_MESSAGES(M0, M1, M2, M3, M4, M5)                                                       \
    M5(MovieProbeTestMessage, YDBase::YDString, text, int32_t, number, bool, flag, float, ratio, uint8_t, small)
// The one list is expanded twice, for the declarations here and the definitions below, so a field
// added to it reaches both. The order of the fields is the order in which a command's values fill
// them, so moving one changes what a text such as "hello 7 1 0.5 300" means.
QM_DECLARE_GAME_MESSAGES(QM_MOVIE_COMMAND_TEST_MESSAGES)
QM_DEFINE_GAME_MESSAGES(QM_MOVIE_COMMAND_TEST_MESSAGES)

namespace
{
using namespace GUITest;
using FlashStandIn::Value;

// A token root that records the probe messages it is given.
class MovieProbe : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(MovieProbe)

public:
    MovieProbe() { InitClass(); }
    // No copy can be had: the tests look at the received list of the one object registered as the
    // root, and a copy's list would be another.
    MovieProbe* Clone() const override { return nullptr; }
    bool HandleMessage(const MovieProbeTestMessage& message)
    {
        // The message is copied, so its fields can still be compared once the command that made it
        // has finished.
        received.push_back(message);
        return true;
    }
    std::vector<MovieProbeTestMessage> received;
};

QM_DEFINE_RECEIVER_TYPE(MovieProbe, SmartData::SmartObject)

void MovieProbe::RegisterMessageHandlers()
{
    // Ties the message type to the member function. Without it the probe is found by its path but
    // has nothing to call, and received stays empty.
    Messages::RegisterMemberHandler<MovieProbe, MovieProbeTestMessage>(&MovieProbe::HandleMessage);
}

// The kind counts as well as the characters: GetNumber answers a path given as Text and gives null
// for the same path given as Wide. Expected texts are built here because the commands answer in
// wide strings.
Value Wide(const char16_t* text)
{
    Value value;
    value.type = KitValue_WideString;
    value.wideText = text;
    return value;
}

// The kit's numbers are doubles, so row counts and hashes are compared as doubles too. A 32-bit
// hash fits in one exactly, so nothing is lost in the comparison.
Value Number(double number)
{
    return Value::From(KitValue::Number(number));
}

Value Text(const char* text)
{
    return Value::From(KitValue::String(text));
}

// Telemetry as the movies send it, and the campaign add-in as enabled or not.
class MovieOnlineProbe final : public Ydrin::IOnlineFeatures
{
public:
    // The text is turned into UTF-8 so that a whole entry compares with a plain tuple. The unnamed
    // last number is not recorded, so no expectation can rest on it.
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t) override
    {
        sent.emplace_back(group, id, Utf8(text));
    }
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> sent;
};

class MovieAddInsProbe final : public Ydrin::IAddInsManager
{
public:
    bool IsAddInEnabled(const YDString& id) const override { return enabled && id == YDString(u"QMK_PRC_EP_1"); }
    // The title is given whether or not the add-in is enabled. An empty module name while enabled
    // is false therefore cannot come from a missing title.
    YDString GetLocalizedTitle(const YDString& id) const override
    {
        return id == YDString(u"QMK_PRC_EP_1") ? YDString(u"Awakening") : YDString();
    }
    bool enabled = false;
};

// Starts the interface with one shown screen whose movie sends the commands. The probe is a member
// and is registered by address, so the root must be gone before the fixture ends; TearDown sees to
// that.
class MovieCommands : public GUIWorld, protected MovieCommandCaller
{
protected:
    void SetUp() override
    {
        Initialise();
        // The class must be in the interface catalogue, and its type must have an id, before a
        // command names it. Without the registration "Probe.MovieProbeTest" would fare like the
        // unknown class in the tests below.
        MessageCatalogue::GetInterfaceCatalogue().Register<MovieProbeTestMessage>();
        Messages::MessageManager::GetInstance().AssignMessageTypeId(MovieProbeTestMessage::StaticTypeRecord());
        SmartData::TokenManager::GetInstance().RegisterRoot(u"Probe", &probe);
        AddScreen(4, u"Inventory");
        gui->ShowScreen(4);
        // The movie is looked up after its screen is shown, since that is what brings it up. The
        // assertion stops here because a fatal failure in SetUp keeps the test body from running
        // with a null movie.
        movie = Movie(u"Inventory");
        ASSERT_NE(movie, nullptr);
        // Comes after the screen is shown, so contexts left by an earlier test or by the start do
        // not appear in the lists that the context test compares.
        GUI::InterfaceContextStack::Get().Clear();
    }
    void TearDown() override
    {
        // The root was registered by name but is removed by the hash of that name, so the two
        // literals must stay the same.
        SmartData::TokenManager::GetInstance().RemoveRoot(Crc32Wide(u"Probe"));
        GUI::InterfaceContextStack::Get().Clear();
    }


    MovieProbe probe;
};

TEST(MovieCommandTable, KeysAreTheStandardCrcOfTheNameAndTheLastRegistrationWins)
{
    // zlib.crc32 of the names.
    EXPECT_EQ(GUI::MovieCommandTable::KeyOf(std::string_view("GetValue")), 0x15d3b825u);
    EXPECT_EQ(GUI::MovieCommandTable::KeyOf(std::string_view("SendMessage")), 0x9979e717u);
    // The wide form has to give the same key as the narrow one: the Probe command below is
    // registered under a wide name and run by a narrow one.
    EXPECT_EQ(GUI::MovieCommandTable::KeyOf(YDString(u"PostMessage")), 0x368d85d2u);
    EXPECT_EQ(GUI::MovieCommandTable::KeyOf(YDString(u"PopContext")), 0xc5985247u);

    GUI::MovieCommandTable table;
    // No two names share a key: every built-in and every query has a place of its own.
    EXPECT_EQ(table.GetTextCommandCount(), 51u);
    EXPECT_EQ(table.GetCallCommandCount(), 12u);
    {
        // A table of its own, so the queries do not raise the counts of the first. A later
        // registration replaces one with the same key, so a clash between a query and a built-in
        // would show as a total below 51 + 16 or 12 + 5. A command added to either set means new
        // numbers here.
        GUI::MovieCommandTable withQueries;
        GUI::RegisterInterfaceQueryFunctions(withQueries);
        EXPECT_EQ(withQueries.GetTextCommandCount(), 51u + 16u);
        EXPECT_EQ(withQueries.GetCallCommandCount(), 12u + 5u);
    }
    EXPECT_TRUE(table.HasTextCommand("GetValue"));
    EXPECT_TRUE(table.HasCallCommand("GetValue"));
    EXPECT_FALSE(table.HasTextCommand("getvalue"));
    EXPECT_FALSE(table.HasCallCommand("PostMessage")) << "the maps are separate";

    // The handlers are lambdas without captures, which can reach static locals but not automatic
    // ones.
    static int firstRuns = 0, secondRuns = 0;
    // The counts are the process's: a repeated run starts them again.
    firstRuns = 0;
    secondRuns = 0;
    const size_t before = table.GetTextCommandCount();
    table.AddTextCommand(u"Probe", [](GUI::ScaleformMovie*, const char*) { ++firstRuns; });
    table.AddTextCommand(u"Probe", [](GUI::ScaleformMovie*, const char*) { ++secondRuns; });
    EXPECT_EQ(table.GetTextCommandCount(), before + 1);
    // The handler uses neither the movie nor the argument, so null will do for both. The two runs
    // after it, with another case and with a null name, must find nothing, which leaves the second
    // counter at 1.
    table.RunTextCommand(nullptr, "Probe", nullptr);
    table.RunTextCommand(nullptr, "probe", "");
    table.RunTextCommand(nullptr, nullptr, "");
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
}

TEST_F(MovieCommands, TextCommandsReadAndWriteTokenPathsAndLeaveTheAnswerAloneWhenUnknown)
{
    Command("GetValue", "GUI.TestString");
    EXPECT_EQ(Answer(), Wide(u"Default"));
    Command("getvalue", "GUI.TestInt");
    EXPECT_EQ(Answer(), Wide(u"Default")) << "names are case-sensitive";
    // An unknown path does set the answer, to null. That differs from the unknown command above,
    // which left "Default" standing.
    Command("GetValue", "GUI.NoSuchThing");
    EXPECT_EQ(Answer().type, KitValue_Null);

    // The first space ends the path and all that follows is the value, so "Changed value" keeps
    // its own space.
    Command("SetValue", "GUI.TestString Changed value");
    Command("GetValue", "GUI.TestString");
    EXPECT_EQ(Answer(), Wide(u"Changed value"));
    // No space: both halves are the whole text.
    Command("SetValue", "GUI.TestString");
    Command("GetValue", "GUI.TestString");
    EXPECT_EQ(Answer(), Wide(u"GUI.TestString"));
    // The value is decoded as UTF-8: C3 A9 becomes one character, and FF, which can begin no
    // sequence, becomes U+FFFD. Decoding then goes on, so the exclamation mark is still there.
    Command("SetValueUnicode", "GUI.TestString caf\xC3\xA9 \xFF!");
    Command("GetValue", "GUI.TestString");
    EXPECT_EQ(Answer(), Wide(u"caf\u00e9 \uFFFD!"));
    Command("SetValue", "GUI.NoSuchThing 3");

    // Must agree with the six names that ListMemberNames gives for the same path further down. A
    // path that leads nowhere counts as 0 and not as null.
    Command("GetNumMembers", "GUI");
    EXPECT_EQ(Answer(), Number(6));
    Command("GetNumMembers", "MovieAbsent.At.All");
    EXPECT_EQ(Answer(), Number(0));
}

TEST_F(MovieCommands, SendMessageDeliversAtOnceAndPostMessageInTheNextGuiUpdate)
{
    // The values fill the fields in order: hello, 7, 1 for the flag, 0.5 for the ratio and 300 for
    // the small number. The class may be named without its "Message" ending, as here, or with it,
    // as in the post below. Just the first two fields are checked.
    Command("SendMessage", "Probe.MovieProbeTest hello 7 1 0.5 300");
    ASSERT_EQ(probe.received.size(), 1u);
    EXPECT_EQ(probe.received[0].text, YDString(u"hello"));
    EXPECT_EQ(probe.received[0].number, 7);

    Command("PostMessage", "Probe.MovieProbeTestMessage later");
    EXPECT_EQ(probe.received.size(), 1u);
    gui->Update(0.016f, 0.016f, false);
    ASSERT_EQ(probe.received.size(), 2u);
    EXPECT_EQ(probe.received[1].text, YDString(u"later"));

    // No receiver, no class, no point: nothing is made or sent.
    for (const char* text : {"MovieAbsent.MovieProbeTest x", "Probe.NoSuchClass x", "MovieProbeTest x", ""})
    {
        Command("SendMessage", text);
        Command("PostMessage", text);
    }
    // The update comes before the count, so a message posted by mistake would have been delivered
    // by now and would be seen.
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(probe.received.size(), 2u);
}

TEST_F(MovieCommands, CallFormsCheckTheirCountAndKinds)
{
    struct Case
    {
        const char* name;
        std::vector<Value> args;
        Value answer;
    };
    // The known calls answer null to a wrong count, a wrong kind or an unknown path. The last row
    // expects a default-made value instead, as no command ran to answer.
    const Value null = Value::From(KitValue::Null());
    const Case cases[] = {
        {"GetValue", {Text("GUI.TestString")}, Wide(u"Default")},
        {"GetString", {Text("GUI.TestString")}, Wide(u"Default")},
        {"GetValue", {Text("GUI.TestString"), Text("GUI.TestString")}, null},
        {"GetValue", {Number(3)}, null},
        {"GetValue", {}, null},
        {"GetValue", {Text("GUI.NoSuchThing")}, null},
        {"GetNumber", {Text("GUI.TestInt")}, Number(0)},
        {"GetNumber", {Wide(u"GUI.TestInt")}, null},
        {"GetNumber", {Text("GUI.NoSuchThing")}, null},
        {"NoSuchCall", {Text("GUI.TestString")}, Value()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.name, c.args), c.answer) << c.name << " with " << c.args.size() << " values";

    // The first value names receiver and class in one text, and the other five go to the fields in
    // order. 258 is 256 + 2, which is why the 8-bit field ends at 2.
    Call("SendMessage", {Text("Probe.MovieProbeTest"), Text("called"), Number(-3.9), Number(2), Number(0.25),
                         Number(258)});
    ASSERT_EQ(probe.received.size(), 1u);
    const MovieProbeTestMessage& m = probe.received[0];
    EXPECT_EQ(m.text, YDString(u"called"));
    EXPECT_EQ(m.number, -3) << "truncated toward zero";
    EXPECT_TRUE(m.flag) << "a number into a bool reads value != 0";
    EXPECT_FLOAT_EQ(m.ratio, 0.25f);
    EXPECT_EQ(m.small, 2) << "the low 8 bits";
    // No values at all, a number where the path belongs, and a receiver that does not exist.
    // SendMessage delivers at once, so the count can be taken without an update.
    for (const std::vector<Value>& bad : {std::vector<Value>{}, std::vector<Value>{Number(1)},
                                          std::vector<Value>{Text("MovieAbsent.MovieProbeTest")}})
        Call("SendMessage", bad);
    EXPECT_EQ(probe.received.size(), 1u);
}

TEST_F(MovieCommands, TokenObserversByTextAndByCallWithMissingOrMistypedValues)
{
    // The text form splits at spaces into the same three parts that the first call below passes as
    // separate values. Removal needs just the first of them.
    Command("AddTokenObserver", "Gold Coins GUI.TestString");
    const Value first = Answer();
    ASSERT_EQ(first.type, KitValue_Number);
    EXPECT_EQ(movie->GetTokenObserverCount(), 1);
    Command("RemoveTokenObserver", "Gold");
    EXPECT_EQ(movie->GetTokenObserverCount(), 0);

    // Each call form adds one observer whatever it is given; missing values are empty or 0.
    const std::vector<std::pair<const char*, std::vector<Value>>> calls = {
        {"AddTokenObserver", {Text("Gold"), Text("Coins"), Text("GUI.TestString")}},
        {"AddTokenObserver", {Text("Lone")}},
        {"AddTokenObserver", {Number(4), Value::From(KitValue::Bool(true))}},
        {"AddTokenObserverWithID", {Number(70), Text("GUI.TestInt"), Number(0.5)}},
        {"AddTokenObserverWithID", {Number(71), Text("GUI.TestInt")}},
        {"AddTokenObserverWithID", {Text("not a number")}},
    };
    // Raised inside the comparison, so each call must add exactly one observer, the ones with too
    // few or mistyped values included.
    int32_t expected = 0;
    for (const auto& [name, args] : calls)
    {
        const Value answer = Call(name, args);
        EXPECT_EQ(answer.type, KitValue_Number) << name << " with " << args.size() << " values";
        EXPECT_EQ(movie->GetTokenObserverCount(), ++expected) << name << " with " << args.size() << " values";
    }
    // The id 70 is used a second time. After both removals the count must be 6 - 2 = 4, so nothing
    // with id 70 or 71 may remain, however the second 70 was stored.
    EXPECT_EQ(Call("AddTokenObserverWithID", {Number(70), Text("GUI.TestInt")}), Number(70));
    Command("RemoveTokenObserverByID", "70");
    Command("RemoveTokenObserverByID", "71");
    EXPECT_EQ(movie->GetTokenObserverCount(), expected - 2);
}

TEST_F(MovieCommands, StopMovieWithoutANameStopsTheCallingMovieInTheNextUpdate)
{
    Command("StopMovie", "");
    EXPECT_NE(Movie(u"Inventory"), nullptr) << "posted, not run at once";
    // Two updates are run: one to deliver the posted stop, and another so that the removal, which
    // also happens in an update, is certainly past.
    gui->Update(0.016f, 0.016f, false);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(Movie(u"Inventory"), nullptr);
}

TEST_F(MovieCommands, TableHashesIgnoreTheCaseOfAToZ)
{
    Command("Get2DAHash", "Column_Name");
    const Value mixed = Answer();
    Command("Get2DAHash", "column_name");
    EXPECT_EQ(Answer(), mixed);
    // Pins the hash to that of the lower-case name. Table columns are addressed by such hashes in
    // the tests below.
    EXPECT_EQ(mixed, Number(double(Crc32Wide(u"column_name"))));
}

// Rules tables 152 (the interface sounds) and 143 (designer substitutions), and a talk table.
class MovieTableCommands : public MovieCommands
{
protected:
    void SetUp() override
    {
        using namespace GdaTest;
        C2DAManager::SetSleepFunction(&NoRulesPause);
        // The master table gives each table id a worksheet name, and the data lies in a file of
        // that name: 143 leads to "designertags" and so to designertags.gda. The files must all be
        // in the folder before LoadTables runs.
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(GUI::GUIManager::SoundTableId), S(u"guisounds")}, {I(143), S(u"designertags")}};
        Table substitutions;
        substitutions.columns = {{H(u"ID"), Kind::Int}, {H(u"search"), Kind::String}, {H(u"replace"), Kind::String}};
        // The second row has an empty search text, which would match everywhere if it were used.
        // The word "never" must therefore not turn up in any answer.
        substitutions.rows = {{I(0), S(u"[game]"), S(u"Kethra")}, {I(1), S(u""), S(u"never")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        folder.Add("guisounds.gda", AsString(SoundTable()));
        folder.Add("designertags.gda", AsString(Write(substitutions)));
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        CRules::SetInstance(rules.get());
        folder.Add("core_en-us.tlk", TlkTest::AsString(TlkTest::Write({{407432, u"Origins"}, {5, u"Five"}}, 7)));
        ASSERT_TRUE(talkTables.Load(YDString(u"core")));
        CTlkTable::SetInstance(&talkTables);
        // The base set-up comes last, so the interface starts with the rules and the talk table
        // already in place.
        MovieCommands::SetUp();
    }
    void TearDown() override
    {
        // The order is the reverse of the set-up: the base fixture first, then the instance
        // pointer, then the table's contents, so the table can no longer be reached through the
        // instance while it is unloaded.
        MovieCommands::TearDown();
        CTlkTable::SetInstance(nullptr);
        talkTables.UnloadByName(YDString(u"core"));
    }
    CTlkTable talkTables;
};

TEST_F(MovieTableCommands, TableCellsAnswerAsTextOrTypedAndUnknownAddressesAnswerNothing)
{
    const std::string click = std::to_string(Crc32Wide(u"click"));
    const std::string id = std::to_string(Crc32Wide(u"id"));
    struct Case
    {
        const char* command;
        std::string argument;
        Value answer;
    };
    // The Get2DA forms answer in text whatever the column holds, as with "2" for an id, and give
    // empty text when the cell is not found. The GetM2DA forms keep the column's type and give
    // null instead.
    const Value null = Value::From(KitValue::Null());
    // The sound table's three rows have the ids 0, 2 and 5, so id and index differ: id 2 and index
    // 1 are both the row with gui_click. Index 2 is the row with id 5, whose click cell is empty,
    // hence the empty answer to "152 2 Click".
    const Case cases[] = {
        {"GetNum2DARows", "152", Number(3)},
        {"GetNumM2DARows", "152", Number(3)},
        {"GetNum2DARows", "999", Number(0)},
        {"Get2DAValue", "152 2 " + click, Wide(u"gui_click")},
        {"Get2DAValue", "152 2 " + id, Wide(u"2")},
        {"Get2DAValue", "152 3 " + click, Wide(u"")},
        {"Get2DAValue", "999 2 " + click, Wide(u"")},
        {"Get2DAValue", "152 two " + click, Wide(u"")},
        {"Get2DAValueByColumnName", "152 0 CLOSE", Wide(u"gui_close_default")},
        {"Get2DAValueByIndex", "152 1 1", Wide(u"gui_click")},
        {"Get2DAValueByIndex", "152 1 9", Wide(u"")},
        {"Get2DAValueByRowIndexColumnHash", "152 0 " + click, Wide(u"gui_click_default")},
        {"Get2DAValueByRowIndexColumnHash", "152 0 12345", Wide(u"")},
        {"Get2DAValueByRowIndexColumnName", "152 2 Click", Wide(u"")},
        {"GetM2DAValue", "152 5 " + id, Number(5)},
        {"GetM2DAValue", "152 2 " + click, Wide(u"gui_click")},
        {"GetM2DAValue", "999 2 " + click, null},
        {"GetM2DAValueByIndex", "152 0 0", Number(0)},
        {"GetM2DAValueByIndex", "152 0 7", null},
        {"GetTlkString", "407432 ignored", Wide(u"Origins")},
        {"GetTlkString", "5", Wide(u"Five")},
        {"GetTlkString", "6", Wide(u"")},
    };
    for (const Case& c : cases)
    {
        // Puts a value that no row expects in the answer, so a command that sets nothing cannot
        // pass on the answer of the row before it.
        movie->SetReturnValue(KitValue::Bool(false));
        Command(c.command, c.argument);
        EXPECT_EQ(Answer(), c.answer) << c.command << " " << c.argument;
    }
}

TEST_F(MovieTableCommands, DesignerTagsByTextAndCallDecodeUtf8AndKeepTagsWithoutAParty)
{
    // The tag goes in as UTF-8 and is expected back in its 16-bit form, so it has to survive the
    // decoding unchanged as well as stay unreplaced.
    const std::string heroTag = Fixtures::DesignerTagUtf8(Fixtures::ForgeDesignerTag(0x7295CD60u));
    Command("ReplaceDesignerTags", "caf\xC3\xA9 in [game], " + heroTag);
    const std::u16string expected = u"caf\u00e9 in Kethra, " + Fixtures::ForgeDesignerTag(0x7295CD60u);
    EXPECT_EQ(Answer(), Wide(expected.c_str())) << "table 143 applies, the tag waits for a party";
    EXPECT_EQ(Call("ReplaceDesignerTags", {Text("[game]\xFF")}), Wide(u"Kethra\uFFFD"));
    // A missing or mistyped value gives empty text here, whereas GetValue gives null in the same
    // cases.
    EXPECT_EQ(Call("ReplaceDesignerTags", {}), Wide(u""));
    EXPECT_EQ(Call("ReplaceDesignerTags", {Number(4)}), Wide(u""));
}

TEST_F(MovieCommands, MemberNamesAreSetAsAnArrayAndNothingWhenThereAreNone)
{
    // Asks for the size first and fetches that many pointers; a size of zero or less fetches
    // nothing. The texts are copied into strings, so a list can still be compared after the next
    // command has set the array anew.
    const auto names = [this] {
        std::vector<std::string> out;
        const int32_t size = movie->View()->GetVariableArraySize("_root.fsc_retval");
        std::vector<const char16_t*> texts(size_t(size > 0 ? size : 0));
        if (size > 0)
            movie->View()->GetVariableArray(KitArray_WideString, "_root.fsc_retval", 0, texts.data(), size);
        for (const char16_t* text : texts)
            out.push_back(Utf8(YDString(text ? text : u"")));
        return out;
    };
    Command("ListMemberNames", "GUI");
    const std::vector<std::string> members = names();
    EXPECT_EQ(members.size(), 6u);
    EXPECT_NE(std::find(members.begin(), members.end(), "TestString"), members.end());
    // An empty path lists the token roots, among them the Probe root that the fixture registered.
    Command("ListMemberNames", "");
    const std::vector<std::string> roots = names();
    EXPECT_NE(std::find(roots.begin(), roots.end(), "GUI"), roots.end());
    EXPECT_NE(std::find(roots.begin(), roots.end(), "Probe"), roots.end());
    YDBase::YDDynArray<YDString> rootNames;
    SmartData::TokenManager::GetInstance().ListRootMemberNames(rootNames);
    EXPECT_EQ(roots.size(), size_t(rootNames.Size()));
    // The roots are the process's, as many as earlier tests left: whichever list is the longer,
    // the shorter one set after it leaves no tail of it.
    const bool rootsLonger = roots.size() > members.size();
    // The longer list has to be set first, because a shorter one written over it is the case that
    // could leave old names at the end.
    Command("ListMemberNames", rootsLonger ? "" : "GUI");
    Command("ListMemberNames", rootsLonger ? "GUI" : "");
    const std::vector<std::string> last = names();
    EXPECT_EQ(last, rootsLonger ? members : roots) << "a shorter list leaves no tail of the longer one";
    Command("ListMemberNames", "GUI.NoSuchThing");
    EXPECT_EQ(names(), last) << "no names set nothing";
}

TEST_F(MovieCommands, ModuleNamesAbilitiesTelemetryAndTheStartMenuBranch)
{
    MovieOnlineProbe online;
    MovieAddInsProbe addIns;
    // The services are copied, two of them are replaced, and the whole set is registered again, so
    // the others stay as the fixture left them.
    Ydrin::AppServices services = Ydrin::GetAppServices();
    services.online = &online;
    services.addIns = &addIns;
    Ydrin::RegisterAppServices(services);

    const Value null = Value::From(KitValue::Null());
    EXPECT_EQ(Call("GetCurrentModuleName", {}), null) << "no client, no module";
    EXPECT_EQ(Call("GetMainModuleName", {Number(1)}), Wide(u""));
    EXPECT_EQ(Call("GetMainModuleName", {Number(2)}), Wide(u""));
    EXPECT_EQ(Call("GetMainModuleName", {}), Wide(u""));
    addIns.enabled = true;
    EXPECT_EQ(Call("GetMainModuleName", {Number(1)}), Wide(u"Awakening"));
    // No value, a text and an unknown number all answer 0 and not null.
    EXPECT_EQ(Call("AbilityExists", {}), Number(0));
    EXPECT_EQ(Call("AbilityExists", {Text("10")}), Number(0));
    EXPECT_EQ(Call("AbilityExists", {Number(123456)}), Number(0));

    // Only the start menus report a start; with the campaign add-in the start menu's single
    // player opens the add-in's own new-game screen instead.
    AddMovie("startmenu2.gfx");
    AddScreen(5, u"startmenu2");
    gui->ShowScreen(5);
    // Command speaks for whichever movie this pointer names, and LoadModule depends on the movie
    // that sends it. The first movie is kept so that the last check can send the same command from
    // outside the start menu.
    GUI::ScaleformMovie* inventory = movie;
    movie = Movie(u"startmenu2");
    ASSERT_NE(movie, nullptr);
    Command("LoadModule", "Single Player");
    EXPECT_TRUE(online.sent.empty());
    addIns.enabled = false;
    Command("LoadModule", "Single Player");
    ASSERT_EQ(online.sent.size(), 1u);
    EXPECT_EQ(online.sent[0], std::make_tuple(0x47414D45u, 0x4D434F50u, std::string("Single Player")));
    movie = inventory;
    Command("LoadModule", "testmod");
    EXPECT_EQ(online.sent.size(), 1u);
}

TEST_F(MovieCommands, MessagesFromMovieValuesFillTheirFieldsAndUnknownClassesGiveNone)
{
    const KitValue values[] = {KitValue::String("made"), KitValue::Number(41)};
    for (const char16_t* name : {u"MovieProbeTest", u"MovieProbeTestMessage"})
    {
        // The message comes back owned by the caller. The cast after it rests on the class named
        // in the request, so null is ruled out first.
        std::unique_ptr<Messages::Message> message = GUI::MessageFromMovieArguments(YDString(name), values, 2);
        ASSERT_NE(message, nullptr) << YDString(name).ToNarrow().c_str();
        const auto& probeMessage = static_cast<const MovieProbeTestMessage&>(*message);
        EXPECT_EQ(probeMessage.text, YDString(u"made"));
        EXPECT_EQ(probeMessage.number, 41);
        EXPECT_FALSE(probeMessage.flag) << "fields past the values keep their defaults";
    }
    // The count says 3 but the pointer is null, so nothing may be read through it.
    std::unique_ptr<Messages::Message> bare = GUI::MessageFromMovieArguments(YDString(u"MovieProbeTest"), nullptr, 3);
    ASSERT_NE(bare, nullptr) << "no values: every field at its default";
    EXPECT_TRUE(static_cast<const MovieProbeTestMessage&>(*bare).text.IsEmpty());
    EXPECT_EQ(GUI::MessageFromMovieArguments(YDString(u"NoSuchClass"), values, 2), nullptr);
}

// The kit keeps a view past the interface's end; a command it sends then reaches no manager.
TEST_F(MovieCommands, CommandsOfAViewThatOutlivesTheManagerAreDropped)
{
    // Taken before Shutdown and given back by Release at the end, this reference keeps the view
    // alive without the interface. From Shutdown on, the test uses the view alone and not the
    // movie.
    GFxMovieView* view = movie->GetMovieView();
    ASSERT_NE(view, nullptr);
    gui->Shutdown();
    ASSERT_EQ(GUI::ScaleformManager::GetInstance(), nullptr);
    // Both ways in are tried, the text command and the call. The probe is still a registered root,
    // so a message that got through would be recorded.
    FlashStandIn::Control::FireCommand(view, "SendMessage", "Probe.MovieProbeTest late");
    FlashStandIn::Control::FireExternalCall(view, "SendMessage", {Text("Probe.MovieProbeTest"), Text("late")});
    EXPECT_TRUE(probe.received.empty());
    view->Release();
}

TEST(GFxValueDataStream, AValueOfTheWrongKindIsConsumedAndGivesTheDefault)
{
    // One value for each rule, in the order of the reads below. The stream moves forward by one
    // value at a time, so a read added or left out shifts all those after it.
    const KitValue values[] = {KitValue::Number(12.0), KitValue::String("text"), KitValue::Bool(true),
                               KitValue::Null(), KitValue::Number(1e300)};
    Messages::GFxValueDataStream stream(values, 5);
    YDString text(u"old");
    stream.ReadString(text);
    EXPECT_TRUE(text.IsEmpty()) << "a number is no text";
    int32_t number = 5;
    stream.ReadInt(number);
    EXPECT_EQ(number, 0) << "a text is no number";
    float ratio = 0;
    stream.ReadFloat(ratio);
    EXPECT_FLOAT_EQ(ratio, 1.0f) << "a bool reads 0 or 1";
    int32_t pair[2] = {4, 4};
    stream.ReadInt2(pair);
    EXPECT_EQ(stream.GetIndex(), 3u) << "an unread kind takes no value";
    // Starts as true, so the false below is seen to be written. The null value is the one read
    // here, because ReadInt2 took none and left the index at 3.
    bool flag = true;
    stream.ReadBool(flag);
    EXPECT_FALSE(flag);
    uint32_t big = 9;
    stream.ReadUnsignedInt(big);
    EXPECT_EQ(big, 0u) << "out of range reads 0";
    stream.ReadUnsignedInt(big);
    EXPECT_EQ(big, 0u) << "nothing left changes nothing";
    // Five values were taken, and the read past the end did not move the index beyond them.
    EXPECT_EQ(stream.GetIndex(), 5u);
}

TEST_F(MovieCommands, ContextsFillTheInterfaceSlotAndPopFromTheFirstOccurrence)
{
    const auto names = [] {
        std::vector<std::string> out;
        for (const YDString& name : GUI::InterfaceContextStack::Get().Names())
            out.push_back(Utf8(name));
        return out;
    };
    Command("PushContext", "Menu");
    Command("PushContext", "Popup");
    Command("PushContext", "Menu");
    EXPECT_EQ(names(), (std::vector<std::string>{"Menu", "Popup", "Menu"}));
    Command("PopContext", "Absent");
    EXPECT_EQ(names().size(), 3u);
    // Popping a name takes away that entry and what was pushed after it: of Menu, Popup, Menu just
    // the first Menu is left. An absent name, as above, removes nothing.
    Command("PopContext", "Popup");
    EXPECT_EQ(names(), (std::vector<std::string>{"Menu"}));
    Command("PopContext", "Menu");
    EXPECT_TRUE(names().empty());

    // Rules for a context not built yet make it, empty.
    Command("BlockGameMessagesByDefault", "MovieRules");
    // The first word is the context and the rest, spaces included, is kept as one text. That is
    // why the set is asked for "ToggleMainInterfaceMessage now".
    Command("EnableGameMessage", "MovieRules ToggleMainInterfaceMessage now");
    Command("BlockGameMessage", "MovieRules PauseMessage");
    const YDInput::InputContext& rules = YDInput::InputContextManager::Get().GetContext(YDString(u"MovieRules"));
    EXPECT_TRUE(rules.blockGameMessagesByDefault);
    EXPECT_FALSE(rules.blockGameStatesByDefault);
    EXPECT_EQ(rules.enabledGameMessages.count(YDString(u"ToggleMainInterfaceMessage now")), 1u);
    EXPECT_EQ(rules.blockedGameMessages.count(YDString(u"PauseMessage")), 1u);
}

TEST_F(MovieCommands, FramesTimeScaleCursorAndNumberFormatting)
{
    // Drops the advances recorded while the screen was being shown. No update runs between the
    // three commands, so they fall in the same frame.
    FlashStandIn::Control::ClearRecords(movie->View());
    for (int i = 0; i < 3; ++i)
        Command("AdvanceFrame", "");
    EXPECT_EQ(FlashStandIn::Control::Advances(movie->View()).size(), 2u) << "two forced advances a frame";

    struct Scale
    {
        const char* text;
        float stored;
    };
    // 10 is cut to 5, -1 is kept as it is, and a text that is no number is stored as 0.
    for (const Scale& s : {Scale{"10", 5.0f}, Scale{"-1", -1.0f}, Scale{"0.5", 0.5f}, Scale{"x", 0.0f}})
    {
        Command("SetTimeScale", s.text);
        EXPECT_FLOAT_EQ(movie->GetTimeScale(), s.stored) << s.text;
    }
    Command("SetCursor", "attack");
    EXPECT_EQ(movie->GetCursorName(), YDString(u"attack"));

    // Fills the answer with "Default" first, so the empty text below is seen to come from
    // FormatFloat.
    Command("GetValue", "GUI.TestString");
    Command("FormatFloat", "10 3.14159");
    EXPECT_EQ(Answer(), Wide(u"")) << "more fraction digits than a float holds";
}

TEST(GUIMessages, TheQuickBarCallbackIsKnownToKeyBindingsAndTheConsoleMessagesToMoviesOnly)
{
    GUI::RegisterGUIMessages();
    // Takes ownership of the message and destroys it at once, since the question is just whether
    // the catalogue can make one.
    const auto made = [](const MessageCatalogue& catalogue, const char16_t* text) {
        std::unique_ptr<Messages::Message> message(catalogue.MessageFromText(YDString(text)));
        return message != nullptr;
    };
    EXPECT_TRUE(made(MessageCatalogue::GetInputCatalogue(),
                     u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 1"));
    EXPECT_TRUE(made(MessageCatalogue::GetInterfaceCatalogue(), u"RunConsoleCommand quit"));
    EXPECT_FALSE(made(MessageCatalogue::GetInputCatalogue(), u"RunConsoleCommand quit"));

    std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(
        YDString(u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 1")));
    const auto& callback = static_cast<const GUI::InvokeCallbackMessage&>(*message);
    EXPECT_EQ(callback.movieName, YDString(u"Quickbar"));
    EXPECT_EQ(callback.functionName, YDString(u"Quickbar.ActivateQuickslot"));
    EXPECT_EQ(callback.argument, YDString(u"1"));
}
}

namespace
{
TEST(GUIMessages, TextsFillFieldsInOrderAndLeaveTheRestAtTheirDefaults)
{
    GUI::RegisterGUIMessages();
    const auto make = [](const char16_t* text) {
        return std::unique_ptr<Messages::Message>(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(text)));
    };
    const auto console = make(u"PrintToConsole hello");
    ASSERT_NE(console, nullptr);
    const auto& print = static_cast<const GUI::PrintToConsoleMessage&>(*console);
    EXPECT_EQ(print.text, YDString(u"hello"));
    // The text gave one value, so this number and the next still hold the defaults 2 and 5.
    EXPECT_EQ(print.intArgument, 2);
    EXPECT_FLOAT_EQ(print.floatArgument, 5.0f);
    const auto log = make(u"PrintToLogMessage note");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(static_cast<const GUI::PrintToLogMessage&>(*log).logKind, 13);
    const auto window = make(u"PrintToLogWindow first second");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(static_cast<const GUI::PrintToLogWindowMessage&>(*window).flag);
    // The command line takes the whole remainder of the text and does not stop at the first space.
    const auto command = make(u"RunConsoleCommand give item 3");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(static_cast<const GUI::RunConsoleCommandMessage&>(*command).commandLine, YDString(u"give item 3"));

    const auto container = make(u"ShowContainerGUIMessage 42 1");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(static_cast<const GUI::ShowContainerGUIMessage&>(*container).containerId, 42u);
    EXPECT_TRUE(static_cast<const GUI::ShowContainerGUIMessage&>(*container).canAdd);
    const auto quest = make(u"GoToQuest q_main");
    ASSERT_NE(quest, nullptr);
    EXPECT_FALSE(static_cast<const GUI::GoToQuestMessage&>(*quest).flag);
    const auto camera = make(u"RotatePaperdollCamera 0.5 -2");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const RotatePaperdollCameraMessage&>(*camera).deltaY, -2.0f);
    EXPECT_EQ(make(u"PlayMovieMessage Outro"), nullptr) << "only the movie commands make it";
    EXPECT_EQ(make(u"StopMovie Outro"), nullptr);

    // The family shares one base below the game message, and copies keep every field.
    EXPECT_EQ(GUI::RunScriptMessage::StaticTypeRecord().GetParent(), &GUI::GUIMessage::StaticTypeRecord());
    EXPECT_EQ(GUI::GUIMessage::StaticTypeRecord().GetParent(), &Messages::GameMessage::StaticTypeRecord());
    // Clone gives an object the caller owns. 9 and 1.5 differ from the defaults 2 and 5, so a copy
    // that lost a field would show it.
    const std::unique_ptr<Messages::Message> copy(GUI::PrintToConsoleMessage(YDString(u"x"), 9, 1.5f).Clone());
    const auto& copied = static_cast<const GUI::PrintToConsoleMessage&>(*copy);
    EXPECT_EQ(copied.text, YDString(u"x"));
    EXPECT_EQ(copied.intArgument, 9);
    EXPECT_FLOAT_EQ(copied.floatArgument, 1.5f);
}
}
