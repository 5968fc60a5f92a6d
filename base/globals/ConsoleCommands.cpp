/*
 * Console handlers that pass their work to function pointers installed by other subsystems. Each
 * handler loads its pointer when it runs, so a setter takes effect from the next command, and
 * storing null turns the operation off again. Replies are string literals, except for the text
 * AddRecipe formats.
 */
#include "base/globals/ConsoleCommands.h"

#include "base/console/Console.h"
#include "base/text/YDString.h"

#include <atomic>

namespace Globals
{
namespace
{
// Atomic, so a setter may run on one thread while a handler reads the pointer on another.
std::atomic<ModuleResourceRefresh> s_refresh{nullptr};
std::atomic<RecipeAdder> s_recipeAdder{nullptr};
std::atomic<ScriptRunner> s_scriptRunner{nullptr};
}

void SetModuleResourceRefresh(ModuleResourceRefresh refresh)
{
    s_refresh.store(refresh);
}

void SetRecipeAdder(RecipeAdder adder)
{
    s_recipeAdder.store(adder);
}

void SetScriptRunner(ScriptRunner runner)
{
    s_scriptRunner.store(runner);
}

const char16_t* RefreshModuleResources(const char16_t*)
{
    // Loaded once into a local, so the pointer tested is the one called.
    if (const ModuleResourceRefresh refresh = s_refresh.load())
        refresh(false);
    return u"Module Resources Refreshed";
}

const char16_t* AddRecipe(const char16_t* arguments)
{
    const YDBase::YDString text(arguments);
    const RecipeAdder adder = s_recipeAdder.load();
    if (text.IsEmpty() || !adder)
        return u"AddRecipe [recipe ID]";
    // The C conversion with automatic base: "0x" hexadecimal, a leading 0 octal, no number 0.
    const int32_t recipeId = text.ToInt();
    if (!adder(recipeId))
        return u"AddRecipe [recipe ID]";
    // Static because the returned pointer must outlive the call; the next successful AddRecipe
    // overwrites the text.
    static YDBase::YDString reply;
    reply.Format(u"Added recipe %d", recipeId);
    return reply.c_str();
}

const char16_t* RunScript(const char16_t* arguments)
{
    const YDBase::YDString text(arguments);
    constexpr char16_t blanks[] = u" \t\n";
    int nameEnd = text.FindFirstOf(blanks);
    if (nameEnd < 0)
        nameEnd = static_cast<int>(text.Length());
    const YDBase::YDString name = text.Left(static_cast<uint32_t>(nameEnd));
    // A lone word is both the script's name and its argument.
    YDBase::YDString parameter = text;
    // "foo 1 2" has nameEnd 3 and parameterStart 4, giving "foo" and "1 2". With only blanks after
    // the name, the parameter is empty.
    if (nameEnd < static_cast<int>(text.Length()))
    {
        const int parameterStart = text.FindFirstNotOf(blanks, static_cast<uint32_t>(nameEnd));
        parameter = parameterStart < 0 ? YDBase::YDString() : text.Mid(static_cast<uint32_t>(parameterStart));
    }

    const ScriptRunner runner = s_scriptRunner.load();
    if (!runner)
        return u"FAILURE";
    switch (runner(name, parameter))
    {
    case RunScriptOutcome::NoModule:
    case RunScriptOutcome::Failed:
        return u"FAILURE";
    case RunScriptOutcome::NoSuchScript:
        return u"Failure: No such script";
    case RunScriptOutcome::Ran:
        break;
    }
    return u"Success";
}

void RegisterConsoleCommands()
{
    Console::RegisterFunction(&RefreshModuleResources, YDBase::YDString(u"RefreshModuleResources"));
    Console::RegisterFunction(&AddRecipe, YDBase::YDString(u"AddRecipe"));
    Console::RegisterFunction(&RunScript, YDBase::YDString(u"runscript"));
}
}
