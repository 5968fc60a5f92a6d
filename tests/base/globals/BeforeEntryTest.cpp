// The program's entry unit names the before-entry globals exactly like this; a static library
// unit that nothing names never reaches the program, so this is also the check that linking the
// way the program does brings the console commands in.
#include "base/globals/BeforeEntry.h"

#include "base/console/Console.h"
#include "base/globals/ConsoleCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The initialiser of a namespace-scope object runs before the tests do, so the commands are
// registered by then. The result is kept for the first test to check.
const bool s_globalsReady = Globals::InitialiseBeforeEntry();

// Sends a whole line through the console, so name lookup, argument splitting and the handler are
// tested together. The reply is copied because Execute returns only a reference.
std::u16string RunLine(const char16_t* line)
{
    const YDBase::YDString& result = Console::GetConsole().Execute(YDBase::YDString(line), true);
    return std::u16string(result.c_str(), result.Length());
}
}

TEST(GlobalsBeforeEntryTest, TheThreeCommandsExistAtFirstUseInAnyCase)
{
    EXPECT_TRUE(s_globalsReady);
    EXPECT_TRUE(Globals::IsInitialisedBeforeEntry());
    for (const char16_t* name : {u"RefreshModuleResources", u"REFRESHMODULERESOURCES", u"addrecipe", u"ADDRecipe",
                                 u"runscript", u"RunScript"})
        EXPECT_NE(Console::GetConsole().Find(YDBase::YDString(name)), nullptr);
    // As registered, for completion.
    EXPECT_EQ(Console::GetConsole().Find(YDBase::YDString(u"addrecipe"))->GetName(), u"AddRecipe");
}

TEST(GlobalsBeforeEntryTest, ASecondRegistrationKeepsTheFirstHandler)
{
    EXPECT_TRUE(Globals::InitialiseBeforeEntry()); // again: nothing changes
    // The name differs from the registered one only in case and still counts as taken.
    EXPECT_FALSE(Console::RegisterFunction([](const char16_t*) -> const char16_t* { return u"second"; },
                                           YDBase::YDString(u"RUNSCRIPT")));
    // A reply of "second" would mean the handler was replaced; FAILURE is the first handler's
    // answer while no script runner is set.
    EXPECT_EQ(RunLine(u"runscript x"), u"FAILURE");
}

namespace
{
// The handlers installed below capture nothing and leave what they received in these variables.
// The start values differ from the expected results, so a handler that never ran is noticed: -1 is
// not the 0 that "AddRecipe pie" gives, and true is not the false a refresh passes.
int32_t g_recipe = -1;
bool g_refreshFlag = true;
int g_refreshes = 0;
std::u16string g_script;
std::u16string g_parameter;
Globals::RunScriptOutcome g_outcome = Globals::RunScriptOutcome::Ran;

class GlobalsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_recipe = -1;
        g_refreshFlag = true;
        g_refreshes = 0;
        g_script.clear();
        g_parameter.clear();
        g_outcome = Globals::RunScriptOutcome::Ran;
    }
    // The handlers are global and outlive a test. Left in place, they would break the tests that
    // begin by expecting the answer given without one.
    void TearDown() override
    {
        Globals::SetRecipeAdder(nullptr);
        Globals::SetScriptRunner(nullptr);
        Globals::SetModuleResourceRefresh(nullptr);
    }
};
}

TEST_F(GlobalsCommandTest, AddRecipeReadsTheIdWithTheCConversion)
{
    EXPECT_EQ(RunLine(u"AddRecipe 12"), u"AddRecipe [recipe ID]"); // no party yet

    Globals::SetRecipeAdder([](int32_t id) {
        g_recipe = id;
        return true;
    });
    // The number's prefix picks its base, as strtol does with base 0: 0x1F is 31 and 010 is octal
    // 8. Text without digits becomes 0 and is still passed on as an id.
    const struct
    {
        const char16_t* line;
        int32_t id;
    } cases[] = {{u"AddRecipe 12", 12}, {u"addrecipe 0x1F", 31}, {u"ADDRECIPE 010", 8}, {u"AddRecipe pie", 0},
                 {u"AddRecipe -7", -7}};
    for (const auto& c : cases)
    {
        const std::u16string reply = RunLine(c.line);
        EXPECT_EQ(g_recipe, c.id);
        // The digits and the sign are ASCII, so widening each char gives the right UTF-16 text.
        EXPECT_EQ(reply, u"Added recipe " + [&] {
            std::string n = std::to_string(c.id);
            return std::u16string(n.begin(), n.end());
        }());
    }
    // A missing id gives the usage line even though an adder is set.
    EXPECT_EQ(RunLine(u"AddRecipe"), u"AddRecipe [recipe ID]");

    Globals::SetRecipeAdder([](int32_t) { return false; }); // no holder of known recipes
    EXPECT_EQ(RunLine(u"AddRecipe 5"), u"AddRecipe [recipe ID]");
}

TEST_F(GlobalsCommandTest, RunScriptSplitsNameAndParameterAndReportsEachOutcome)
{
    EXPECT_EQ(RunLine(u"runscript anything"), u"FAILURE"); // no module loaded

    Globals::SetScriptRunner([](const YDBase::YDString& name, const YDBase::YDString& parameter) {
        g_script.assign(name.c_str(), name.Length());
        g_parameter.assign(parameter.c_str(), parameter.Length());
        return g_outcome;
    });
    g_outcome = Globals::RunScriptOutcome::Ran;
    // The name ends at the first space, the whole run of spaces is skipped, and the space inside
    // the parameter stays.
    EXPECT_EQ(RunLine(u"runscript myscript   a b"), u"Success");
    EXPECT_EQ(g_script, u"myscript");
    EXPECT_EQ(g_parameter, u"a b");
    EXPECT_EQ(RunLine(u"runscript onlyname"), u"Success");
    EXPECT_EQ(g_script, u"onlyname");
    EXPECT_EQ(g_parameter, u"onlyname"); // a lone word is its own argument
    // Unlike the lone word above, a space after the name does separate a parameter, and that
    // parameter is empty.
    EXPECT_EQ(RunLine(u"runscript trailing "), u"Success");
    EXPECT_EQ(g_parameter, u"");
    g_outcome = Globals::RunScriptOutcome::Failed;
    EXPECT_EQ(RunLine(u"runscript failing"), u"FAILURE");
    g_outcome = Globals::RunScriptOutcome::NoSuchScript;
    EXPECT_EQ(RunLine(u"runscript missing"), u"Failure: No such script");
    // NoModule and Failed share one reply; only a script that does not exist gets its own.
    g_outcome = Globals::RunScriptOutcome::NoModule;
    EXPECT_EQ(RunLine(u"runscript x"), u"FAILURE");
}

TEST_F(GlobalsCommandTest, RefreshModuleResourcesAsksForTheRefreshWithFalse)
{
    // The reply is the same with no refresh handler set, so it does not prove that a refresh took
    // place.
    EXPECT_EQ(RunLine(u"RefreshModuleResources"), u"Module Resources Refreshed");
    Globals::SetModuleResourceRefresh([](bool flag) {
        g_refreshFlag = flag;
        ++g_refreshes;
    });
    EXPECT_EQ(RunLine(u"refreshmoduleresources ignored"), u"Module Resources Refreshed");
    EXPECT_EQ(g_refreshes, 1);
    EXPECT_FALSE(g_refreshFlag);
}
