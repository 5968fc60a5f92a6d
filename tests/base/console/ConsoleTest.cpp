/*
 * Drives the console as a player would, key by key, and checks its lines, input, history, key
 * bindings and console files. Typed characters collect in the input while the console is open;
 * Enter runs the line, which resolves the bracket groups, finds the function and shows its reply.
 * Render ages the texts and draws them through the font. The fixture supplies a clock moved by
 * hand, a font that records and functions that note their arguments. The console owns the
 * functions it accepts, so tests keep plain pointers to them. The file tests share the process's
 * own console, whose state lasts from one test to the next.
 */
#include "base/console/Console.h"
#include "base/console/ConsoleString.h"
#include "base/console/IConsoleFont.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using YDBase::YDString;

namespace
{
std::u16string Str(const YDString& s)
{
    return std::u16string(s.c_str(), s.Length());
}

// A function that answers with a fixed reply and records what it was given.
class RecordingFunc : public Console::ConsoleFunc
{
public:
    RecordingFunc(const char16_t* name, const char16_t* reply = u"", bool* destroyed = nullptr)
        : ConsoleFunc(YDString(name)), m_reply(reply), m_destroyed(destroyed)
    {
    }
    ~RecordingFunc() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    const YDString& GetHelp() const override { return m_help; }
    // Returns a reference, so the reply has to be a member that outlasts the call. The arguments
    // are noted exactly as they arrive, after the console has replaced bracket groups and dropped
    // blanks.
    const YDString& Invoke(const YDString& arguments) override
    {
        calls.push_back(Str(arguments));
        return m_reply;
    }

    std::vector<std::u16string> calls;
    YDString m_help;

private:
    YDString m_reply;
    bool* m_destroyed;
};

// Answers with its argument text, so a bracket group can produce any text.
class EchoFunc : public Console::ConsoleFunc
{
public:
    EchoFunc() : ConsoleFunc(YDString(u"echo")) {}
    const YDString& GetHelp() const override { return YDBase::EmptyString; }
    const YDString& Invoke(const YDString& arguments) override
    {
        // Kept in a member because the caller gets a reference to it.
        m_reply = arguments;
        return m_reply;
    }

private:
    YDString m_reply;
};

// One text as it reached the font. Of the colour only alpha is kept, the part that fading changes.
struct DrawnText
{
    std::u16string text;
    int32_t x;
    int32_t y;
    float alpha;
};

// Records a frame in three steps: Begin empties the queue, AddText fills it and Draw copies it to
// drawn. A test therefore sees the last finished frame in drawn, and the counters tell whether a
// frame was drawn at all.
class FakeFont : public Console::IConsoleFont
{
public:
    void AddText(const YDString& text, int32_t x, int32_t y, const Console::ConsoleColour& colour) override
    {
        if (!text.IsEmpty())
            queued.push_back({Str(text), x, y, colour.a});
    }
    void Begin() override
    {
        ++begins;
        queued.clear();
    }
    void Draw(void* context) override
    {
        ++draws;
        drawnWith = context;
        drawn = queued;
    }
    bool SetScreenHeight(int32_t pixels) override
    {
        // A height below 1 is refused and leaves the old one in place.
        if (pixels < 1)
            return false;
        screenHeight = pixels;
        return true;
    }
    uint32_t GetLineHeight() const override { return 16; }
    int32_t GetScreenHeight() const override { return screenHeight; }

    std::vector<DrawnText> queued;
    std::vector<DrawnText> drawn;
    int begins = 0;
    int draws = 0;
    void* drawnWith = nullptr;
    int32_t screenHeight = 600;
};

// The context is the fixture's now, which counts microseconds, so time moves only when a test
// moves it.
int64_t ReadClock(void* context)
{
    return *static_cast<int64_t*>(context);
}

std::u16string LineText(const Console::Console& console, int32_t line, bool fromBottom = false)
{
    const Console::ConsoleString* text = console.GetLineText(line, fromBottom);
    return text ? Str(text->GetText()) : std::u16string(u"<none>");
}

class ConsoleTest : public ::testing::Test
{
protected:
    ConsoleTest() : console(&ReadClock, &now)
    {
        console.SetFont(&font);
        console.Register(record = new RecordingFunc(u"Rec", u"done"), YDString(u"Rec"));
        console.Register(new EchoFunc, YDString(u"echo"));
    }

    // Each character goes in as its own key, so a line feed in the text acts as Enter.
    void Type(const char16_t* text)
    {
        for (const char16_t* c = text; *c; ++c)
            console.OnChar(*c);
    }

    // Moves the clock before rendering, since texts age by the time between two renders.
    // Frame(0.0) renders without letting any time pass.
    void Frame(double seconds)
    {
        now += static_cast<int64_t>(seconds * 1000000.0);
        console.Render();
    }

    // now and font are declared before console and so are destroyed after it; the console holds
    // the address of both.
    int64_t now = 1000000;
    FakeFont font;
    Console::Console console;
    RecordingFunc* record = nullptr;
};
}

TEST_F(ConsoleTest, FindsFunctionsIgnoringCaseAndKeepsTheFirstOfTwoRegistrations)
{
    for (const char16_t* name : {u"rec", u"REC", u"rEc"})
    {
        ASSERT_EQ(console.Find(YDString(name)), record);
        record->calls.clear();
        // The blanks between the name and the arguments are dropped, but the ones inside the
        // arguments stay.
        EXPECT_EQ(Str(console.Execute(YDString(name) + u"  some args", true)), u"done");
        EXPECT_EQ(record->calls, std::vector<std::u16string>{u"some args"});
    }

    bool destroyed = false;
    auto* second = new RecordingFunc(u"REC", u"", &destroyed);
    // Rec and REC are the same name to the console, so the second registration is refused.
    EXPECT_FALSE(console.Register(second, YDString(u"REC")));
    delete second; // a refused function stays with its caller
    EXPECT_EQ(console.Find(YDString(u"rec")), record);
}

TEST_F(ConsoleTest, UnknownFunctionReportsTheLineAsTypedUnlessQuiet)
{
    // The message quotes the line as it was typed, with its bracket group and not with the group's
    // result.
    EXPECT_EQ(Str(console.Execute(YDString(u"nosuch [echo x] y"), false)),
              u"ERROR: Cannot execute function \"nosuch [echo x] y\"");
    EXPECT_EQ(LineText(console, 1), u"ERROR: Cannot execute function \"nosuch [echo x] y\"");

    Console::Console silent(&ReadClock, &now);
    EXPECT_EQ(Str(silent.Execute(YDString(u"nosuch"), true)), u"");
    EXPECT_EQ(LineText(silent, 1), u"<none>");
    // A line of blanks names no function.
    EXPECT_EQ(Str(silent.Execute(YDString(u"   "), false)), u"ERROR: Cannot execute function \"   \"");
    // The empty line does nothing at all.
    EXPECT_EQ(Str(silent.Execute(YDString(), false)), u"");
}

TEST_F(ConsoleTest, BracketGroupsRunFirstAndAreReplacedByTheirResults)
{
    // The name trace is a special case: its function gets the bracket groups as plain text instead
    // of their results, even with blanks before the name.
    console.Register(new RecordingFunc(u"trace"), YDString(u"trace"));
    struct Case
    {
        const char16_t* line;
        const char16_t* function; // whose argument text is checked
        const char16_t* arguments;
    };
    // A group runs from its '[' to the first ']' and is replaced by its result between two blanks.
    // In the first case " a " stands before " mid", which gives "a  mid". The empty group leaves a
    // single blank. In the fifth case the group's text is "echo [a", so the second '[' is part of
    // the echoed text.
    const Case cases[] = {
        {u"rec [echo a] mid [echo b] end", u"rec", u"a  mid  b  end"},
        {u"rec x[]y", u"rec", u"x y"},
        {u"rec a[nosuch]b", u"rec", u"a  b"},     // a failing group leaves two blanks
        {u"rec a[b", u"rec", u"a[b"},             // no closing bracket: plain text
        {u"rec [echo [a] z", u"rec", u"[a  z"},   // groups do not nest
        {u"rec a\r", u"rec", u"a"},               // one trailing carriage return goes
        {u"[echo rec] from group", u"rec", u"from group"},
        {u"  trace [echo a] b", u"trace", u"[echo a] b"},
    };
    for (const Case& c : cases)
    {
        // The functions named in the table are all RecordingFunc objects, so the cast holds. The
        // calls are cleared because rec is used by several cases.
        auto* target = static_cast<RecordingFunc*>(console.Find(YDString(c.function)));
        target->calls.clear();
        console.Execute(YDString(c.line), false);
        ASSERT_EQ(target->calls.size(), 1u);
        EXPECT_EQ(target->calls[0], c.arguments);
    }
    // A failing group inside brackets shows no error; the function's result is on line 1.
    console.Execute(YDString(u"rec a[nosuch]b"), false);
    EXPECT_EQ(LineText(console, 1), u"done");
}

TEST_F(ConsoleTest, TabCompletesAUniqueNameAsRegistered)
{
    console.Register(new RecordingFunc(u"AddRecipe"), YDString(u"AddRecipe"));
    // The backquote opens the console; until then characters do not go to the input.
    console.OnChar(u'`');
    Type(u"[addr");
    console.OnChar(u'\t');
    // Only the word after the bracket is completed. It takes the spelling of the registration, and
    // a blank follows so that arguments can be typed at once.
    EXPECT_EQ(Str(console.GetInput()), u"[AddRecipe ");

    // Several names: the word grows while all candidates agree, then they are listed.
    console.Register(new RecordingFunc(u"alpha1"), YDString(u"alpha1"));
    console.Register(new RecordingFunc(u"alpha2"), YDString(u"alpha2"));
    // Enter closes the console, so the next backquote opens it with an empty input.
    console.OnChar(u'\n');
    console.OnChar(u'`');
    Type(u"al");
    console.OnChar(u'\t');
    EXPECT_EQ(Str(console.GetInput()), u"alpha");
    EXPECT_EQ(LineText(console, 2), u"alpha1");
    EXPECT_EQ(LineText(console, 3), u"alpha2");

    // A word nothing begins with changes nothing and shows nothing.
    console.OnChar(u'\n');
    Console::Console fresh(&ReadClock, &now);
    fresh.Register(new RecordingFunc(u"one"), YDString(u"one"));
    fresh.OnChar(u'`');
    fresh.OnChar(u'z');
    fresh.OnChar(u'\t');
    EXPECT_EQ(Str(fresh.GetInput()), u"z");
    EXPECT_EQ(LineText(fresh, 2), u"<none>");
}

TEST_F(ConsoleTest, EachTabPagesOnByFiveCandidatesWrappingRound)
{
    for (const char16_t* name : {u"cmd1", u"cmd2", u"cmd3", u"cmd4", u"cmd5", u"cmd6", u"cmd7"})
        console.Register(new RecordingFunc(name), YDString(name));
    console.OnChar(u'`');
    Type(u"cmd");

    // Seven names in pages of five: the second page starts at index 5 and goes on from cmd7 to
    // cmd1. The third starts at (5 + 5) mod 7 = 3, which is cmd4.
    const std::vector<std::vector<std::u16string>> pages = {
        {u"cmd1", u"cmd2", u"cmd3", u"cmd4", u"cmd5"},
        {u"cmd6", u"cmd7", u"cmd1", u"cmd2", u"cmd3"},
        {u"cmd4", u"cmd5", u"cmd6", u"cmd7", u"cmd1"},
    };
    for (const auto& page : pages)
    {
        console.OnChar(u'\t');
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(LineText(console, 2 + i), page[static_cast<size_t>(i)]);
    }
    // The names have no more in common than cmd, so paging leaves the input alone.
    EXPECT_EQ(Str(console.GetInput()), u"cmd");

    // Any other key ends the completion: the next tab starts over at the first page.
    console.OnChar(u'x');
    // 8 is the backspace; it takes the x away again, so the word is cmd as before but the paging
    // starts afresh.
    console.OnChar(8);
    console.OnChar(u'\t');
    EXPECT_EQ(LineText(console, 2), u"cmd1");

    // The start of the name is compared without regard to case.
    const auto& names = console.GetCompletions(YDString(u"CMD"));
    ASSERT_EQ(names.Size(), 7);
    EXPECT_EQ(Str(names[6]), u"cmd7");
}

TEST_F(ConsoleTest, HistoryKeepsEnteredLinesAndStepsThroughThem)
{
    console.StepHistory(true); // closed and empty: nothing
    console.OnChar(u'`');
    Type(u"rec one\n");
    // Entering a line closes the console, which is why each line below needs its own backquote.
    EXPECT_FALSE(console.IsOpen());
    console.OnChar(u'`');
    console.OnChar(u'\r'); // empty input: closes, adds nothing
    console.OnChar(u'`');
    Type(u"rec two\n");
    ASSERT_EQ(console.GetHistory().Size(), 2);
    EXPECT_EQ(record->calls, (std::vector<std::u16string>{u"one", u"two"}));

    console.OnChar(u'`');
    console.StepHistory(true);
    EXPECT_EQ(Str(console.GetInput()), u"rec two");
    console.StepHistory(true);
    console.StepHistory(true); // stops at the oldest
    EXPECT_EQ(Str(console.GetInput()), u"rec one");
    console.StepHistory(false);
    // The step forward starts from the oldest line, so the extra step back above must not have
    // moved the position any further.
    EXPECT_EQ(Str(console.GetInput()), u"rec two");
    console.StepHistory(false); // past the newest: empty input
    EXPECT_EQ(Str(console.GetInput()), u"");
    console.OnChar(u'\n');
    console.StepHistory(true); // closed: nothing
    EXPECT_EQ(Str(console.GetInput()), u"");
}

// A function that takes a secret keeps its line in the history without it, while it still runs
// with every argument typed.
TEST_F(ConsoleTest, TheHistoryKeepsALineWithoutTheSecretArgumentsOfItsFunction)
{
    auto* login = new RecordingFunc(u"Login", u"ok");
    // Arguments are counted from 0, so 1 is the second one. It and all that follow stay out of the
    // history: in the first case both the second and the third argument go.
    login->SetFirstSecretArgument(1);
    console.Register(login, YDString(u"Login"));
    // When something is cut, the kept line is put together anew: in the second case the leading
    // blanks go and the tab becomes one blank. A line with nothing secret is kept as typed.
    const struct
    {
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {
        {u"login kethra@example.org Sw0rdfish Brann", u"login kethra@example.org"},
        {u"  Login\tkethra  Sw0rdfish", u"Login kethra"},
        {u"login kethra", u"login kethra"},
        {u"rec one two", u"rec one two"},
    };
    for (const auto& c : cases)
    {
        console.OnChar(u'`');
        Type(c.typed);
        console.OnChar(u'\n');
        ASSERT_FALSE(console.GetHistory().IsEmpty());
        EXPECT_EQ(Str(console.GetHistory()[console.GetHistory().Size() - 1]), c.kept);
    }
    // The first call belongs to the first case and shows that the function itself still got all
    // three arguments.
    EXPECT_EQ(login->calls.front(), u"kethra@example.org Sw0rdfish Brann");
    console.OnChar(u'`');
    // One step back for each line entered above, so every entry passes through the input once.
    for (int i = 0; i < 4; ++i)
    {
        console.StepHistory(true);
        EXPECT_EQ(Str(console.GetInput()).find(u"Sw0rdfish"), std::u16string::npos);
    }
}

TEST_F(ConsoleTest, KeyBindingsRunWhileClosed)
{
    // An empty command can't be bound.
    EXPECT_FALSE(console.BindKey(u'k', YDString()));
    EXPECT_TRUE(console.BindKey(u'k', YDString(u"rec bound")));
    // A key that is bound keeps its command until UnbindKey frees it.
    EXPECT_FALSE(console.BindKey(u'k', YDString(u"rec other")));
    // The console is closed here, so the key runs its command and OnChar hands back the reply.
    EXPECT_EQ(Str(console.OnChar(u'k')), u"done");
    EXPECT_EQ(record->calls, std::vector<std::u16string>{u"bound"});
    EXPECT_TRUE(console.UnbindKey(u'k'));
    EXPECT_FALSE(console.UnbindKey(u'k'));
    EXPECT_EQ(Str(console.OnChar(u'k')), u"");
}

TEST_F(ConsoleTest, TextsGrowUpwardsFromTheBottomAndAreDrawnAtTheirLines)
{
    EXPECT_EQ(console.PrintAtLine(YDString(u"a\nb"), 0, true, 10.0f), 2);
    EXPECT_EQ(LineText(console, 1, true), u"a\n");
    EXPECT_EQ(LineText(console, 0, true), u"b");
    EXPECT_EQ(console.PrintAtLine(YDString(u"a\nb"), 0, false, 10.0f), 2);
    EXPECT_EQ(LineText(console, 0), u"a\n");
    EXPECT_EQ(LineText(console, 1), u"b");
    // An empty text has no parts and puts nothing on the board.
    EXPECT_EQ(console.PrintAtLine(YDString(), 4, false, 10.0f), 0);
    EXPECT_EQ(console.PrintAtLine(YDString(u"x\n"), 5, false, 10.0f), 2); // the empty tail counts

    int context = 0;
    console.SetRenderContext(&context);
    const int32_t id = console.AddTimedText(YDString(u"free"), 100, 200, 10.0f);
    // -1 instead of an id tells that an empty text was not taken.
    EXPECT_EQ(console.AddTimedText(YDString(), 1, 1, 10.0f), -1);
    Frame(0.0);
    EXPECT_EQ(font.begins, 1);
    EXPECT_EQ(font.draws, 1);
    EXPECT_EQ(font.drawnWith, &context);
    // Top lines, then bottom lines, ascending, then timed texts; the screen is 600 high with
    // 16-pixel lines.
    const std::vector<std::pair<std::u16string, int32_t>> expected = {
        {u"a\n", 0}, {u"b", 16}, {u"x\n", 80}, {u"b", 584}, {u"a\n", 568}, {u"free", 200}};
    ASSERT_EQ(font.drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(font.drawn[i].text, expected[i].first);
        EXPECT_EQ(font.drawn[i].y, expected[i].second);
        // Only the timed text, the last entry, has an x of its own; texts on lines start at the
        // common left edge.
        EXPECT_EQ(font.drawn[i].x, i + 1 == expected.size() ? 100 : Console::TextLeft);
    }
    console.RemoveTimedText(id);
    EXPECT_EQ(console.GetTimedTextCount(), 0);
    // The empty segment expired at the first ageing and left its line empty.
    EXPECT_EQ(LineText(console, 6), u"<none>");
}

TEST_F(ConsoleTest, TextsFadeOverTheEndOfTheirLifeAndExpiredLinesAreSkipped)
{
    Frame(0.0); // nothing on the board: nothing drawn, no timer yet
    EXPECT_EQ(font.begins, 0);

    console.PrintAtLine(YDString(u"short"), 0, false, 3.0f);
    console.PrintAtLine(YDString(u"long"), 1, false, 10.0f);
    const int32_t timed = console.AddTimedText(YDString(u"timed"), 0, 0, 2.0f);
    // Time counts from this frame on, so the 1.5 seconds below are the first that the texts lose.
    Frame(0.0); // makes the timer

    auto alpha = [&](int32_t line) { return console.GetLineText(line, false)->GetColour().a; };
    // A text fades over its last five seconds, or over its whole life if that is shorter. After
    // 1.5 seconds the first has 1.5 of 3 left, so 255 * 1.5 / 3 = 127.5. The second still has 8.5
    // seconds and stays at full strength.
    Frame(1.5);
    EXPECT_FLOAT_EQ(alpha(0), 127.5f); // fades over its whole life
    EXPECT_FLOAT_EQ(alpha(1), 255.0f);
    Frame(1.0);
    EXPECT_EQ(console.GetTimedTextCount(), 0); // timed text gone after 2.5 s
    Frame(5.0);
    EXPECT_EQ(console.GetLineText(0, false), nullptr);
    // 1.5 + 1 + 5 = 7.5 seconds have passed, so 2.5 of the 10 are left.
    EXPECT_FLOAT_EQ(alpha(1), 255.0f * 2.5f / 5.0f);

    // Expired slots are skipped when drawing and ageing.
    font.drawn.clear();
    Frame(0.1);
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].text, u"long");

    // A text shown for no time is gone after the next frame, and never drawn with a broken colour.
    console.PrintAtLine(YDString(u"flash"), 7, false, 0.0f);
    // No time has passed yet, so the text is still there. Its remaining time and its life are both
    // zero, and the fade must not divide one by the other: alpha stays at 255.
    Frame(0.0);
    EXPECT_FLOAT_EQ(console.GetLineText(7, false)->GetColour().a, 255.0f);
    Frame(0.016);
    EXPECT_EQ(console.GetLineText(7, false), nullptr);
    console.RemoveTimedText(timed); // already gone: nothing happens

    // Printing again on a line renews the text.
    console.PrintAtLine(YDString(u"again"), 1, false, 10.0f);
    // The old text had only a little of its time left; the new one starts with its full ten
    // seconds.
    EXPECT_EQ(LineText(console, 1), u"again");
    EXPECT_FLOAT_EQ(console.GetLineText(1, false)->GetTimeLeft(), 10.0f);

    console.SetHidden(true);
    const int drawsBefore = font.draws;
    // 100 seconds would end the text, which has 10. It is still there, so a hidden console neither
    // draws nor ages its texts.
    Frame(100.0);
    EXPECT_EQ(font.draws, drawsBefore);
    EXPECT_EQ(LineText(console, 1), u"again");
}

TEST_F(ConsoleTest, OpenConsoleShowsThePromptOnTopLineZero)
{
    console.OnChar(u'`');
    Type(u"re");
    Frame(0.0);
    // The prompt is a '>' followed by the input. It is written when a frame is rendered, so the
    // test renders again after the backspace before it looks.
    EXPECT_EQ(LineText(console, 0), u">re");
    console.OnChar(8);
    Frame(0.0);
    EXPECT_EQ(LineText(console, 0), u">r");
}

TEST_F(ConsoleTest, StreamLinesAreShownWithTheirResultsFromLineThree)
{
    // Only the line feed ends a line. The carriage return therefore stays in the shown text,
    // before the colon, but does not reach the function. The last line runs although no line feed
    // follows it.
    std::wistringstream stream(L"rec one\r\nnosuch\n   ");
    EXPECT_EQ(Str(console.ExecuteStream(stream, false)), u"Executed stream");
    EXPECT_EQ(record->calls, std::vector<std::u16string>{u"one"});
    EXPECT_EQ(LineText(console, 3), u"rec one\r: done");
    EXPECT_EQ(LineText(console, 4), u"nosuch: ERROR: Cannot execute function \"nosuch\"");
    EXPECT_EQ(LineText(console, 5), u"   : ERROR: Cannot execute function \"   \"");

    Console::Console quiet(&ReadClock, &now);
    quiet.Register(new RecordingFunc(u"rec"), YDString(u"rec"));
    std::wistringstream again(L"rec x\nnosuch");
    quiet.ExecuteStream(again, true);
    for (int32_t line = 0; line < 6; ++line)
        EXPECT_EQ(LineText(quiet, line), u"<none>");
}

TEST_F(ConsoleTest, FontSeamAnswersForHeights)
{
    EXPECT_EQ(console.GetLineHeight(), 16);
    EXPECT_FALSE(console.SetScreenHeight(0));
    EXPECT_TRUE(console.SetScreenHeight(720));
    EXPECT_EQ(font.screenHeight, 720);
    Console::Console noFont;
    // Without a font there are no heights to ask for, so the answers are 0 and false.
    EXPECT_EQ(noFont.GetLineHeight(), 0);
    EXPECT_FALSE(noFont.SetScreenHeight(720));
}

// --- Console files, through the process's console -------------------------------------------------

namespace
{
// ReadFixture gets no context argument, so the file's bytes and the requested name pass through
// these two globals.
std::vector<uint8_t> g_fileBytes;
std::u16string g_requested;

// Notes the name before it looks at the bytes, so a test can check it even when the load fails. No
// bytes counts as a file that does not exist. The bytes are added to data without clearing it
// first.
bool ReadFixture(const YDString& name, YDBase::YDDynArray<uint8_t>& data)
{
    g_requested = Str(name);
    if (g_fileBytes.empty())
        return false;
    for (uint8_t b : g_fileBytes)
        data.Add(b);
    return true;
}

class ConsoleFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::Console& console = Console::GetConsole();
        // The process's console keeps its functions between tests. A second registration would be
        // refused and the new object left with the caller, so it is made just once and its calls
        // are cleared for each test.
        if (!console.Find(YDString(u"filerec")))
            console.Register(new RecordingFunc(u"filerec", u"ok"), YDString(u"filerec"));
        recorder = static_cast<RecordingFunc*>(console.Find(YDString(u"filerec")));
        recorder->calls.clear();
        Console::SetConsoleFileReader(&ReadFixture);
    }
    void TearDown() override
    {
        // The console outlives the fixture, so the reader is taken away again and no later test
        // reads these bytes by accident.
        Console::SetConsoleFileReader(nullptr);
        g_fileBytes.clear();
    }
    // Takes the bytes by the string's size, so a zero byte in the middle is kept.
    void SetFile(const std::string& bytes) { g_fileBytes.assign(bytes.begin(), bytes.end()); }

    RecordingFunc* recorder = nullptr;
};
}

TEST_F(ConsoleFileTest, RunsAFileThatHasNoFinalZeroByte)
{
    SetFile("filerec one\r\nfilerec two"); // ends at its size, no terminator
    EXPECT_EQ(std::u16string(Console::ExecuteFile(u"Startup")), u"Attempted to execute file");
    // The ending .cns is added to the name that was given.
    EXPECT_EQ(g_requested, u"Startup.cns");
    EXPECT_EQ(recorder->calls, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(LineText(Console::GetConsole(), 4), u"filerec two: ok");

    // A zero byte inside the data ends the text there.
    recorder->calls.clear();
    // The length is passed because the string would otherwise end at the zero byte. The console
    // stops there as well, so the second line is just the function's name and its arguments are
    // empty.
    SetFile(std::string("filerec three\nfilerec\0 four", 26));
    Console::ExecuteFile(u"more  -q");
    // The -q is an option and does not become part of the file name.
    EXPECT_EQ(g_requested, u"more.cns");
    EXPECT_EQ(recorder->calls, (std::vector<std::u16string>{u"three", u""}));
}

TEST_F(ConsoleFileTest, QuietFilesPrintNothingEvenErrors)
{
    Console::Console& console = Console::GetConsole();
    SetFile("nosuchfunction here\nfilerec quiet");
    console.PrintAtLine(YDString(u"before"), 1, false, 10.0f);
    console.PrintAtLine(YDString(u"before"), 3, false, 10.0f);
    Console::ExecuteFile(u"quietfile -q");
    // The unknown function in the first line does not stop the file: the second line still runs.
    EXPECT_EQ(recorder->calls, std::vector<std::u16string>{u"quiet"});
    EXPECT_EQ(LineText(console, 1), u"before");
    EXPECT_EQ(LineText(console, 3), u"before");
}

TEST_F(ConsoleFileTest, MissingFilesAndEmptyArguments)
{
    const std::u16string cannot = u"Couldn't load console file.";
    EXPECT_EQ(std::u16string(Console::ExecuteFile(u"")), cannot);
    EXPECT_EQ(std::u16string(Console::ExecuteFile(u"   ")), cannot);
    EXPECT_EQ(std::u16string(Console::ExecuteFile(u"absent")), cannot); // reader finds nothing
    Console::SetConsoleFileReader(nullptr);
    SetFile("filerec x");
    EXPECT_EQ(std::u16string(Console::ExecuteFile(u"present")), cannot); // no resource layer yet
    EXPECT_TRUE(recorder->calls.empty());
}

TEST(ConsoleFuncTest, WrapperCopiesTheHandlersReplyAndTreatsNullAsEmpty)
{
    Console::TemplateConsoleFunc<Console::ConsoleHandler> replying(
        [](const char16_t* args) -> const char16_t* { return args; }, YDString(u"Echo"));
    Console::TemplateConsoleFunc<Console::ConsoleHandler> silent(
        [](const char16_t*) -> const char16_t* { return nullptr; }, YDString(u"Silent"));
    EXPECT_EQ(Str(replying.Invoke(YDString(u"abc"))), u"abc");
    // Invoke returns a reference to a string, so a null reply has to become an empty one.
    EXPECT_EQ(Str(silent.Invoke(YDString(u"abc"))), u"");
    EXPECT_EQ(Str(replying.GetName()), u"Echo");
    EXPECT_TRUE(replying.GetHelp().IsEmpty());
}
