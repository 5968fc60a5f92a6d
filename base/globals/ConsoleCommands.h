#pragma once
// The developer-console commands that exist before the program's entry: "RefreshModuleResources",
// "AddRecipe" and "runscript". Their work lies in the module layer, the party's inventory and the
// script machine, all built far above the engine base; those subsystems hand the base their
// operations at start-up through the setters below. Until they do, each command answers as it does
// when there is no module or no party.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Globals
{
// Refreshes the module's changed resources below "PATCH:", "ADDINS:" and "BUILD_ADDINS:"; the
// console passes false for the flag.
using ModuleResourceRefresh = void (*)(bool flag);
// Adds a recipe id to the player party's known recipes. False when there is no party or no holder
// of known recipes.
using RecipeAdder = bool (*)(int32_t recipeId);

enum class RunScriptOutcome
{
    NoModule,     // no game, no module, or the module has no game object
    NoSuchScript, // no compiled script resource of that name
    Failed,       // the script ran and failed
    Ran,
};
// Stores the parameter in the module's "RUNSCRIPT_VAR" and runs the named compiled script for the
// player's creature.
using ScriptRunner = RunScriptOutcome (*)(const YDBase::YDString& scriptName, const YDBase::YDString& parameter);

void SetModuleResourceRefresh(ModuleResourceRefresh refresh);
void SetRecipeAdder(RecipeAdder adder);
void SetScriptRunner(ScriptRunner runner);

// The handlers, shaped as console handlers (argument text in, reply text out).
const char16_t* RefreshModuleResources(const char16_t* arguments);
const char16_t* AddRecipe(const char16_t* arguments);
const char16_t* RunScript(const char16_t* arguments);

// Registers the three commands with the console. A name already taken keeps its first handler.
void RegisterConsoleCommands();
}
