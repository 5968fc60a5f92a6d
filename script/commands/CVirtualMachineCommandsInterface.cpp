// Engine commands on the game flow and the interface: game modes and pause, saves, movies, the
// death and loading screens, messages and floating texts, pop-ups, full-screen panels and
// scoreboards, notifications, target requests, the area's atmosphere, the camera zoom, character
// generation, options, achievements, telemetry, the time played, screenshot upload and the log.
#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/services/HttpRequest.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "gamemodes/InterfaceServices.h"
#include "script/vm/CVirtualMachine.h"
#include "story/StoryServices.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/core/CGameObject.h"
#include "world/items/ItemRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
// ExecuteCommandGameMode hides this mode from scripts and reports the one before it.
constexpr int32_t FlyCameraMode = 6;
// Default tables for ExecuteCommandSetHint: this one for the death screen, the next for the
// loading screen. A script can name another table in the optional argument.
constexpr int32_t DeathHintTable = 205;
constexpr int32_t LoadHintTable = 206;
constexpr int32_t PopupTable = 207;
// Column keys in button order: entry n fills buttons[n], whose callback reports n + 1. Changing
// the order would change which answer a button gives.
constexpr uint32_t ButtonColumns[4] = {0x335F4422u, 0x187217E1u, 0x016926A0u, 0x4E28B067u};

// Value positions in the atmosphere record of the parameters scripts may set alone; -1 for
// parameters that only the renderer sets.
int32_t AtmospherePosition(int32_t parameter)
{
    // Indexed by parameter, 30 entries from 0 to 29: parameter 9 gives position 18, and parameter
    // 8 gives -1. Keep the length in mind when adding one, as the range test below follows the
    // array's size.
    static constexpr int8_t Positions[] = {10, 11, 12, 13, 14, 15, 16, 17, -1, 18, 20, 26, 27, 28, 21,
                                           22, 23, 24, 25, -1, -1, -1, 19, -1, 3,  4,  5,  29, 30, 31};
    if (parameter < 0 || parameter >= static_cast<int32_t>(std::size(Positions)))
        return -1;
    return Positions[parameter];
}

// The first position of a colour triple; -1 for parameters that are no colour.
int32_t AtmosphereColourPosition(int32_t parameter)
{
    switch (parameter)
    {
    // Each result is the first of three neighbouring positions: parameter 20 covers 10 to 12. The
    // same positions can be set one by one through parameters 0 to 2. The three colour parameters
    // have -1 in the table above, so neither command accepts the other's.
    case 20:
        return 10;
    case 21:
        return 26;
    case 23:
        return 0;
    default:
        return -1;
    }
}

YDBase::YDString Printed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return YDBase::YDString(buffer);
}

std::filesystem::path LocalPath(const YDBase::YDString& text)
{
    std::string path(text.ToMultiByte().c_str());
    // Backslashes become slashes so that a path written in Windows style splits into the same
    // parts on platforms where a backslash is an ordinary character.
    std::replace(path.begin(), path.end(), '\\', '/');
    return std::filesystem::path(path);
}

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto f = file.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++f)
    {
        if (part->empty())
            continue;
        // The comparison goes by whole path parts and not by characters, so "/shots2/a.png" does
        // not count as inside "/shots". Both paths must already be resolved, since ".." is
        // compared as plain text.
        if (f == file.end() || *f != *part)
            return false;
    }
    // At least one part must be left over: the folder itself is not inside itself.
    return f != file.end();
}
}

int32_t CVirtualMachineCommands::ExecuteCommandGameMode(int32_t id, int32_t)
{
    InterfaceServices& flow = InterfaceServices::Get();
    if (id == 529)
    {
        // While the fly camera is on, scripts are told the mode that was active before it, so
        // their tests on the mode work as if the camera were not there.
        const int32_t mode = flow.GetGameMode();
        return Push(mode == FlyCameraMode ? flow.GetPreviousGameMode() : mode);
    }
    int32_t mode = 0;
    if (!Pop(mode))
        return ErrorPop;
    // The mode is requested from the interface services, not set here; a script should not count
    // on reading the new mode straight away.
    flow.RequestGameMode(mode, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetOption(int32_t id, int32_t)
{
    // One handler serves three option getters: 189 and 601 have their own keys, and another id
    // reads the third.
    const char16_t* key = id == 189 ? u"AutoPauseCombat" : id == 601 ? u"ShowSpecialMoveFloaties" : u"PlotAssist";
    return Push(InterfaceServices::Get().GetOption(key));
}

int32_t CVirtualMachineCommands::ExecuteCommandPlayMovie(int32_t, int32_t)
{
    ResourceArg movie;
    if (!Pop(movie))
        return ErrorPop;
    InterfaceServices& flow = InterfaceServices::Get();
    // A request made while a movie is running is dropped whole: nothing is queued and no mode is
    // requested.
    if (flow.IsMoviePlaying())
        return 0;
    // An empty name adds nothing to the queue, but the mode request below still goes out.
    if (!movie.name.IsEmpty())
        flow.QueueMovie(movie.name);
    flow.RequestGameMode(10, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandOpenInventory(int32_t, int32_t argumentCount)
{
    ObjectArg container, creature;
    if (!PopArguments(container, creature))
        return ErrorPop;
    int32_t flag = 0;
    if (Passed(argumentCount, 2) && !Pop(flag))
        return ErrorPop;
    InterfaceServices& gui = InterfaceServices::Get();
    const CCObject* placed = ResolvePlacedObject(container.id);
    // The container must be a placed object that can hold items, and the second argument must be a
    // creature. The creature is checked and not used further.
    if (!placed || !IsCreatureId(creature.id) || !gui.HasPlayer() || !gui.IsItemPossessor(ObjectIdOf(container.id)))
        return 0;
    CGameObject* object = ResolveObject(container.id);
    // ResolveObject is used without a null test because the same id was resolved as a placed
    // object just above. For placeables, flag 0 asks for removal once empty; other containers skip
    // this step.
    if (object->GetObjectType() == GameObjectType::Placeable)
        gui.SetRemoveWhenEmpty(ObjectIdOf(container.id), flag == 0);
    gui.ShowContainer(ObjectIdOf(container.id), flag != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSaveGame(int32_t id, int32_t)
{
    InterfaceServices& flow = InterfaceServices::Get();
    // Command 832 sends its save request unconditionally. The other id respects the player's
    // AutoSave option and sends nothing when that is 0.
    if (id == 832)
        flow.SendSaveGame(-1, 3);
    else if (flow.GetOption(u"AutoSave") != 0)
        flow.SendSaveGame(-1, 1);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandShowDeathScreen(int32_t, int32_t)
{
    int32_t captured = 0;
    if (!Pop(captured))
        return ErrorPop;
    // Just the value 1 marks the party as captured; 2 counts as not captured. With no party the
    // mark is skipped, but the death screen is still requested.
    if (PartyFollowers* party = PartyServices::Get().GetPlayerParty())
        party->SetCapturedOnDeath(captured == 1);
    InterfaceServices::Get().RequestGameMode(2, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetHint(int32_t id, int32_t argumentCount)
{
    int32_t row = 0;
    if (!Pop(row))
        return ErrorPop;
    int32_t table = id == 321 ? DeathHintTable : LoadHintTable;
    // The table chosen by command id is a starting value that the optional second argument
    // overwrites. If that argument is absent, Pop is not called and the default stands.
    if (Passed(argumentCount, 1) && !Pop(table))
        return ErrorPop;
    InterfaceServices& gui = InterfaceServices::Get();
    const int32_t screen = id == 321 ? InterfaceServices::DeathScreen : InterfaceServices::LoadScreen;
    int32_t stringId = 0;
    // GetInt reports whether the row has a string reference and writes it to stringId. If the
    // screen or the entry is missing, SetHintText is not called, so the previous hint stays.
    if (gui.HasScreen(screen) && ItemRules::Get().GetInt(table, row, Crc32Wide(u"strref", 6), stringId))
        gui.SetHintText(screen, stringId);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDisplayPortraitMessage(int32_t, int32_t)
{
    ObjectArg object;
    YDBase::YDString text;
    int32_t colour = 0;
    if (!PopArguments(object, text, colour))
        return ErrorPop;
    InterfaceServices& gui = InterfaceServices::Get();
    if (!gui.HasGUISystem())
        return 0;
    // The callback takes one string with its arguments separated by blanks, such as "1234 255
    // Hello there". The free text comes last because it may contain blanks itself. The id is
    // printed unsigned, so -1 becomes 4294967295.
    YDBase::YDString arguments = YDBase::YDString(static_cast<unsigned>(object.id), u"%u");
    arguments += u" ";
    arguments += YDBase::YDString(colour, u"%d");
    arguments += u" ";
    arguments += text;
    gui.InvokeCallback(YDBase::YDString(u"Portraits"), YDBase::YDString(u"SharedLibrary.Portrait.DisplayPortraitMessage"),
                       arguments);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDisplayFloatyMessage(int32_t, int32_t argumentCount)
{
    ObjectArg object;
    YDBase::YDString text;
    int32_t style = 0, colour = 0;
    if (!PopArguments(object, text, style, colour))
        return ErrorPop;
    // Stays 0 when the call gives no duration, and that 0 is passed on to ShowFloaty as it is.
    float duration = 0.0f;
    if (Passed(argumentCount, 4) && !Pop(duration))
        return ErrorPop;
    InterfaceServices& gui = InterfaceServices::Get();
    if (ResolvePlacedObject(object.id) && gui.CanShowFloaty(ObjectIdOf(object.id)))
        gui.ShowFloaty(ObjectIdOf(object.id), text, style, colour, duration);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDisplayStatusMessage(int32_t, int32_t)
{
    YDBase::YDString text;
    int32_t colour = 0;
    if (!PopArguments(text, colour))
        return ErrorPop;
    InterfaceServices::Get().ShowStatusMessage(text, colour);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandShowFloatyIcon(int32_t, int32_t)
{
    ObjectArg creature;
    YDBase::YDString icon;
    if (!PopArguments(creature, icon))
        return ErrorPop;
    // An id that is not a creature's is ignored without an error, after both arguments have been
    // popped.
    if (IsCreatureId(creature.id))
        InterfaceServices::Get().ShowFloatyIcon(ObjectIdOf(creature.id), icon);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandShowPanel(int32_t id, int32_t)
{
    InterfaceServices& gui = InterfaceServices::Get();
    switch (id)
    {
    case 779:
    {
        int32_t board = 0;
        if (!Pop(board))
            return ErrorPop;
        // The board is selected before the screen is opened, so that the screen finds the choice
        // already made. The scoreboard commands below take no argument and just open their screen.
        StoryServices::Get().SelectChanterBoard(board);
        gui.ShowFullScreen(YDBase::YDString(u"Chanters"), false);
        return 0;
    }
    case 788:
        gui.ShowFullScreen(YDBase::YDString(u"GeneralScoreboard"), false);
        return 0;
    case 789:
        gui.ShowFullScreen(YDBase::YDString(u"ChampionshipScoreboard"), false);
        return 0;
    default:
        gui.ShowFullScreen(YDBase::YDString(u"TournamentScoreboard"), false);
        return 0;
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandScoreboardEntry(int32_t id, int32_t)
{
    InterfaceServices& gui = InterfaceServices::Get();
    if (id == 791)
    {
        InterfaceServices::GeneralScoreboardEntry entry;
        int32_t qualified = 0, dead = 0;
        // The values are popped straight into the entry in the order the script passes them. The
        // two flags go through integers first because the stack holds no booleans.
        if (!PopArguments(entry.name, entry.victories, entry.defeats, entry.fatalities, qualified, dead))
            return ErrorPop;
        entry.qualified = qualified != 0;
        entry.dead = dead != 0;
        gui.AddGeneralScoreboardEntry(entry);
        return 0;
    }
    int32_t index = 0, isPlayer = 0;
    InterfaceServices::ScoreboardEntry entry;
    if (!PopArguments(index, entry.name, entry.third, isPlayer))
        return ErrorPop;
    entry.isPlayer = isPlayer != 0;
    // Valid places run from 0 to 30 for command 792 and from 0 to 14 for the other. An index
    // outside is ignored after its arguments have been popped, so the script carries on.
    const int32_t count = id == 792 ? 31 : 15;
    if (index >= 0 && index < count)
        gui.SetScoreboardEntry(id == 792 ? InterfaceServices::ChampionshipScoreboard : InterfaceServices::TournamentScoreboard,
                               index, entry);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandShowPopup(int32_t, int32_t argumentCount)
{
    int32_t message = 0, row = 0;
    ObjectArg target;
    if (!PopArguments(message, row, target))
        return ErrorPop;
    int32_t flag = 0, secondMessage = 0;
    if (Passed(argumentCount, 3) && !Pop(flag))
        return ErrorPop;
    if (Passed(argumentCount, 4) && !Pop(secondMessage))
        return ErrorPop;
    const ItemRules& rules = ItemRules::Get();
    // Row 0 stands for no pop-up, and without the table there are no buttons to look up; both end
    // the command after the five possible arguments are off the stack.
    if (row == 0 || !rules.HasTable(PopupTable))
        return 0;
    InterfaceServices::DialogBox box;
    box.text = message;
    box.flag = flag != 0;
    box.secondText = secondMessage;
    bool allFound = true;
    for (int32_t n = 0; n < 4; ++n)
    {
        if (!rules.GetInt(PopupTable, row, ButtonColumns[n], box.buttons[n]))
        {
            // A missing button is set to 0 explicitly, so that the box does not depend on what a
            // failed lookup left behind. One missing button is enough to drop the callbacks of all
            // four.
            box.buttons[n] = 0;
            allFound = false;
        }
    }
    // A row that lacks a button still shows its box; its buttons only close it.
    if (allFound)
    {
        for (int32_t n = 0; n < 4; ++n)
        {
            // The callback text carries the row, the button counted from 1 and the target. The
            // second button of row 5 with no target gives "GUIPopupLayer.ScriptDialogResult 5 2
            // -1".
            box.callbacks[n] = YDBase::YDString::Formatted(u"GUIPopupLayer.ScriptDialogResult %d %d %d", row, n + 1,
                                                           target.id);
        }
    }
    InterfaceServices::Get().ShowDialogBox(box);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandShowCraftingGUI(int32_t id, int32_t)
{
    int32_t kind = 0;
    if (!Pop(kind))
        return ErrorPop;
    // The argument is popped for each command that shares this handler, but the window opens just
    // for command 355 with a nonzero kind.
    if (id == 355 && kind != 0)
        InterfaceServices::Get().ShowCraftingGUI(kind);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandUnlockedNotification(int32_t id, int32_t argumentCount)
{
    InterfaceServices& gui = InterfaceServices::Get();
    if (id == 722)
    {
        int32_t specialisation = 0;
        if (!Pop(specialisation))
            return ErrorPop;
        // Alerts need a player party. The test comes after the pop, so a call made without a party
        // still leaves the stack as it should be.
        if (PartyServices::Get().GetPlayerParty())
            gui.AddSpecUnlockedAlert(specialisation);
        return 0;
    }
    YDBase::YDString area, text;
    if (!Pop(area))
        return ErrorPop;
    if (Passed(argumentCount, 1) && !Pop(text))
        return ErrorPop;
    if (PartyServices::Get().GetPlayerParty())
        gui.AddAreaUnlockedAlert(area, text);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetGameCompletionPercentage(int32_t, int32_t)
{
    float percent = 0.0f;
    if (!Pop(percent))
        return ErrorPop;
    InterfaceServices& gui = InterfaceServices::Get();
    // NaN and the infinities say nothing of how far the game is: they count as none.
    if (!std::isfinite(percent))
        percent = 0.0f;
    // Out-of-range values are pulled to the nearest end: 150 becomes 100 and -5 becomes 0.
    // Infinity was already turned into 0 above, so it does not end up as 100.
    if (gui.HasScreen(InterfaceServices::MainScreen))
        gui.SetCompletionPercentage(std::clamp(percent, 0.0f, 100.0f));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandHighlightGUIElement(int32_t, int32_t argumentCount)
{
    int32_t element = 0, value = 0;
    if (!Pop(element))
        return ErrorPop;
    if (Passed(argumentCount, 1) && !Pop(value))
        return ErrorPop;
    InterfaceServices::Get().HighlightElement(element, value);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRequestTarget(int32_t, int32_t argumentCount)
{
    InterfaceServices::TargetRequest request;
    float notStored = 0.0f;
    ObjectArg target;
    // The third value is popped to reach the ones after it and is not put into the request.
    if (!PopArguments(request.kind, request.time, notStored, request.value, target))
        return ErrorPop;
    if (Passed(argumentCount, 5) && !Pop(request.script))
        return ErrorPop;
    InterfaceServices& flow = InterfaceServices::Get();
    const int32_t mode = flow.GetGameMode();
    // Target requests are accepted in modes 0 and 1; in another mode the call is dropped after its
    // arguments are popped.
    if (mode != 0 && mode != 1)
        return 0;
    // The calling object is recorded in the request, because the answer comes after this command
    // has returned.
    request.caller = ObjectIdOf(GetCallerId());
    request.target = ObjectIdOf(target.id);
    flow.StartTargetRequest(request);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandAtmosphere(int32_t id, int32_t)
{
    // Returned for a parameter that has no position, which makes the command fail instead of
    // passing quietly.
    static constexpr int32_t ErrorParameter = -640;
    InterfaceServices& renderer = InterfaceServices::Get();
    if (id == 802)
    {
        InterfaceServices::Atmosphere* current = renderer.GetAtmosphere(false);
        const InterfaceServices::Atmosphere* defaults = renderer.GetAtmosphere(true);
        if (current && defaults)
        {
            *current = *defaults;
            // The mark is set after the copy, because copying the defaults overwrites the whole
            // record, this field included. The commit comes last so that it sees both.
            current->changed = 1;
            renderer.CommitAtmosphere();
        }
        return 0;
    }
    int32_t parameter = 0;
    if (!Pop(parameter))
        return ErrorPop;
    // Command 800 sets one value and the other id sets three neighbouring ones. The values are
    // popped before the record is looked up, so a call with no atmosphere still clears its
    // arguments.
    const int32_t count = id == 800 ? 1 : 3;
    float values[3] = {};
    for (int32_t i = 0; i < count; ++i)
        if (!Pop(values[i]))
            return ErrorPop;
    InterfaceServices::Atmosphere* current = renderer.GetAtmosphere(false);
    if (!current)
        return 0;
    const int32_t position = id == 800 ? AtmospherePosition(parameter) : AtmosphereColourPosition(parameter);
    if (position < 0)
        return ErrorParameter;
    // The positions stay within the record's numbering: a single value goes up to 31, and a triple
    // that starts at 26 ends at 28. Any new colour start must leave room for two more values after
    // it.
    for (int32_t i = 0; i < count; ++i)
        current->values[position + i] = values[i];
    current->changed = 1;
    renderer.CommitAtmosphere();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandIsPackageLoaded(int32_t, int32_t)
{
    YDBase::YDString package;
    if (!Pop(package))
        return ErrorPop;
    // Both names are lowered before comparing, so the case a script uses does not matter. The
    // wanted name is lowered once, outside the loop.
    const YDBase::YDString wanted = package.ToLower();
    for (const YDBase::YDString& loaded : InterfaceServices::Get().GetLoadedPackages())
        if (loaded.ToLower() == wanted)
            return Push(1);
    return Push(0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCheatUsedFlag(int32_t, int32_t)
{
    InterfaceServices::Get().SetCheatUsed();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetCameraZoom(int32_t, int32_t)
{
    // Halfway, 0.5, maps to 0 on the camera's scale, and 0.25 maps to -0.5. Clamping before
    // scaling keeps the result within -1 to 1: a script's 3 is treated as 1.
    float zoom = 0.0f;
    if (!Pop(zoom))
        return ErrorPop;
    // Scripts give 0 (near) to 1 (far); the camera counts from -1 to 1.
    InterfaceServices::Get().SetCameraZoom(std::clamp(zoom, 0.0f, 1.0f) * 2.0f - 1.0f);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAchievementCount(int32_t, int32_t)
{
    int32_t index = 0;
    if (!Pop(index))
        return ErrorPop;
    int32_t count = -1;
    // The count is reset on failure because the call may have written to it before failing.
    // Scripts can thus tell -1, not available, from a real 0.
    if (!InterfaceServices::Get().GetAchievementCount(index, count))
        count = -1;
    return Push(count);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTimePlayedSecond(int32_t, int32_t)
{
    int32_t seconds = -1;
    // As with the achievement count, -1 tells the script that no time is available.
    if (!InterfaceServices::Get().GetTimePlayedSeconds(seconds))
        seconds = -1;
    return Push(seconds);
}

int32_t CVirtualMachineCommands::ExecuteCommandShowStartMenu(int32_t, int32_t argumentCount)
{
    int32_t endOfGame = 0;
    if (Passed(argumentCount, 0) && !Pop(endOfGame))
        return ErrorPop;
    InterfaceServices& flow = InterfaceServices::Get();
    // The audio is told about the end of the game before the main menu starts. Both get the same
    // flag, which is 0 when the call passed no argument.
    flow.SetAudioEndOfGame(endOfGame != 0);
    flow.StartMainMenu(endOfGame != 0);
    // The figures below are reported when the game has ended, not when a script merely returns to
    // the menu.
    if (endOfGame == 0)
        return 0;
    const PartyFollowers* party = PartyServices::Get().GetPlayerParty();
    int32_t money = 0;
    // The hero's money is sent if there is a party, its hero is a creature and the amount could be
    // read. If one of these fails, this figure is left out and the completion figure can still be
    // sent.
    if (party && IsCreatureId(static_cast<int32_t>(party->GetHero())) && flow.GetMoney(party->GetHero(), money))
        flow.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("GMNY"), YDBase::YDString(money, u"%d"));
    if (flow.HasScreen(InterfaceServices::MainScreen))
        flow.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("QSAC"), Printed("%.2f", flow.GetCompletionPercentage()));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandToggleGamePause(int32_t, int32_t argumentCount)
{
    InterfaceServices& flow = InterfaceServices::Get();
    int32_t pause = 0;
    // Only a value the call passed is ours to take: below it lies the calling script's own.
    if (Passed(argumentCount, 0) && Pop(pause))
        flow.SetPaused(pause != 0);
    else
        flow.SetPaused(!flow.IsPaused());
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandStartCharGen(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t mode = 0, flag = 0;
    if (!PopArguments(creature, mode, flag))
        return ErrorPop;
    InterfaceServices& flow = InterfaceServices::Get();
    // Mode 0 is skipped during a cutscene run; mode 1 is not affected by it.
    if (mode == 0 && flow.IsCutsceneRun())
        return 0;
    if (!IsCreatureId(creature.id))
        return 0;
    const ObjectId who = ObjectIdOf(creature.id);
    // With automatic levelling on for this creature, the level-up is sent at once and the command
    // ends here: no screen is set and no mode is requested. The telemetry and the note are for the
    // party's hero alone.
    if (mode == 1 && flow.GetAutoLevelUp(who))
    {
        flow.SendAutoLevelUp(who);
        const PartyFollowers* party = PartyServices::Get().GetPlayerParty();
        if (party && party->GetHero() == who)
        {
            flow.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("LAUT"), YDBase::YDString(u"1"));
            flow.NoteAutoLevelUp();
        }
        return 0;
    }
    // The creature is set before the screen and the mode request that work with it. For a mode
    // other than 0 or 1 no screen is chosen, but mode 11 is still requested.
    flow.SetCharGenCreature(who);
    if (mode == 0 || mode == 1)
        flow.SetCharGenScreen(mode == 0 ? InterfaceServices::CharGenScreen : InterfaceServices::LevelUpScreen, who,
                              mode == 0, flag != 0);
    flow.SetCharGenLevelUp(mode == 1);
    flow.RequestGameMode(11, 0);
    return 0;
}

// Looks for the file in each folder in turn and returns the first match as a resolved path in out.
// When nothing matches, out is left untouched.
bool CVirtualMachineCommands::ResolveScreenshot(const YDBase::YDString& file,
                                                const std::vector<YDBase::YDString>& folders, YDBase::YDString& out)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted = LocalPath(file);
    // A path that ends in a slash has an empty file name and is turned down here, as is an empty
    // string.
    if (file.IsEmpty() || wanted.filename().empty())
        return false;
    // A bare name such as "a.png" is looked up inside each folder. Anything with a directory part
    // is taken as written and must itself lead into one of the folders.
    const bool plainName = !wanted.has_parent_path() && wanted.filename() != ".." && wanted.filename() != ".";
    for (const YDBase::YDString& folderName : folders)
    {
        if (folderName.IsEmpty())
            continue;
        // Both sides are resolved before they are compared, because IsInside matches parts as
        // text. With the folder "/shots", the path "/shots/../x.png" resolves to "/x.png" and
        // fails, though it starts with the folder's name. A folder that cannot be resolved is
        // skipped.
        const fs::path folder = fs::weakly_canonical(LocalPath(folderName), error);
        if (error)
            continue;
        const fs::path candidate = fs::weakly_canonical(plainName ? folder / wanted : wanted, error);
        // The file must exist as a regular file, so a subfolder does not pass. A file system error
        // counts as no match and the search goes on with the next folder.
        if (error || !IsInside(candidate, folder) || !fs::is_regular_file(candidate, error))
            continue;
        out = YDBase::YDString(candidate.string().c_str());
        return true;
    }
    return false;
}

int32_t CVirtualMachineCommands::ExecuteCommandUploadScreenshot(int32_t, int32_t)
{
    YDBase::YDString url, ignored, file;
    if (!PopArguments(url, ignored, file))
        return ErrorPop;
    InterfaceServices& online = InterfaceServices::Get();
    if (!online.HasApplication())
        return 0;
    // The request sends a local file to the player's remote store: only screenshots may go.
    HttpRequest request;
    // The first string popped is the one that names the local file, and the resolved path is
    // written straight into the request. The third string becomes the description; the second is
    // popped and not used.
    if (!ResolveScreenshot(url, online.GetScreenshotFolders(), request.fileName))
    {
        QM_LOG(Script, u"Screenshot upload refused: \"%ls\" is no file in the screenshot folders", url.c_str());
        return 0;
    }
    request.description = file;
    request.quiet = true;
    online.QueueOnlineRequest(std::move(request));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandPrintToLog(int32_t, int32_t)
{
    // The text is read in place and not popped, so the pointer belongs to the machine's stack. It
    // must be logged before StackDrop removes the entry.
    const YDBase::YDString* text = nullptr;
    if (!GetMachine().StackPeekString(text, 0) || !text)
        return ErrorPop;
    // Script text is data, never a format.
    QM_LOG(Script, u"%ls", text->c_str());
    GetMachine().StackDrop(1);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandLogTrace(int32_t, int32_t)
{
    int32_t channel = 0;
    YDBase::YDString text;
    ObjectArg object;
    if (!PopArguments(channel, text, object))
        return ErrorPop;
    // Only the text reaches the log. The channel and the object are popped so that the stack is
    // left balanced.
    QM_LOG(Script, u"%ls", text.c_str());
    return 0;
}
