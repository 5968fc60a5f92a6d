// Services outside the world objects: options, the world clock, debug and platform queries, the
// character generator, ambient dialogues, tactics presets, frame-buffer effects, achievements,
// statistics, telemetry and automatic screenshots.
//
// Every service may be missing (a program without that system, no module yet): the command then
// does nothing beyond its pops and pushes its default.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/time/WorldTimer.h"
#include "client/IGameModeController.h"
#include "client/IScriptGameLayer.h"
#include "client/module/CCModule.h"
#include "messages/game/GameFlowMessages.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineScript.h"
#include "story/conversation/CAmbientDialogManager.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

namespace
{
// Ids for handlers that serve more than one command. Such a handler compares its id with these and
// gives any other id its remaining case, so a further command routed to it silently behaves like
// that case until the handler tests for it.
enum ServiceCommand : int32_t
{
    CommandGetGameDifficulty = 15,
    CommandGetGraphicsDetailLevel = 851,
    CommandGetPlatform = 694,
    CommandGetCurrentScriptName = 145,
    CommandGetTacticPresetId = 365,
    CommandSetTacticPresetId = 366,
    CommandFrameBufferSetEffectResource = 803,
    CommandUnlockAchievement = 638,
    CommandUnlockAchievementById = 616,
    CommandGetHasAchievement = 629,
    CommandUpdateStat = 639,
};

// The talk-table texts of automatic screenshots.
constexpr uint32_t ScreenshotLabelStory = 398835;
constexpr uint32_t ScreenshotLabelAchievement = 398834;
constexpr uint32_t ScreenshotLabelStoryAlternative = 400316;
constexpr uint32_t ScreenshotLabelAchievementAlternative = 400315;
constexpr uint32_t ScreenshotTakenAlert = 396028;

// The online features, when the program has them.
Ydrin::IOnlineFeatures* Online()
{
    return Ydrin::GetAppServices().online;
}

// Folds three misses into one null: no object, an object that is no creature, and a creature
// without tactics. Callers can pass an unresolved id's result straight in and test a single
// pointer.
PartyTactics* TacticsOf(CGameObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    return creature ? creature->GetTactics() : nullptr;
}
}

int32_t CVirtualMachineCommands::ExecuteCommandGetIntOption(int32_t id, int32_t)
{
    // Id 851 reads the graphics detail; any other id, 15 among them, reads the difficulty.
    const char16_t* name = id == CommandGetGraphicsDetailLevel ? u"GraphicsDetailLevel" : u"DifficultyLevel";
    return Push(Ydrin::GetOptions().GetInt(name));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTime(int32_t, int32_t)
{
    // Without a game layer or a clock the script reads second 0.
    const YD::WorldTimer* clock = m_gameLayer ? m_gameLayer->GetWorldTimer() : nullptr;
    // Whole seconds, rounded down: 2,500,000 microseconds give 2. The division must come before
    // the cast, because a microsecond count outgrows 32 bits after about 36 minutes.
    return Push(clock ? static_cast<int32_t>(clock->GetWorldMicroseconds() / 1000000) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetFixedInt(int32_t id, int32_t)
{
    // The platform is always the personal computer; the debug helpers are never on.
    return Push(id == CommandGetPlatform ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandDebugSpawnDebugger(int32_t, int32_t)
{
    // Only a module that allows debugging lets a script stop the game for the debugger.
    const CCModule* module = m_gameLayer ? m_gameLayer->GetModule() : nullptr;
    if (module && module->IsDebuggingEnabled())
        m_machine.RequestDebuggerBreak(1);
    // Nothing is pushed, so a script can't tell whether the break was requested.
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCurrentScript(int32_t id, int32_t)
{
    // A negative level means that there is no script level to read; the name then stays empty and
    // GetLevel isn't called.
    const int32_t level = m_machine.GetCurrentLevel();
    const YDBase::YDString name = level >= 0 ? m_machine.GetLevel(level).name : YDBase::YDString();
    if (id == CommandGetCurrentScriptName)
        return Push(name);
    // The other id gets the name as a resource with the compiled extension added. With no current
    // level the extension alone is pushed.
    return m_machine.StackPushResource(name + m_machine.GetCompiledExtension()) ? 0 : ErrorPush;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetParty(int32_t, int32_t)
{
    ObjectArg object;
    // The argument has no influence on the answer, but it must leave the stack or the next pop
    // would meet it.
    if (!Pop(object))
        return ErrorPop;
    return Push(ObjectArg{-1});
}

int32_t CVirtualMachineCommands::ExecuteCommandPreloadCharGen(int32_t, int32_t)
{
    if (IGUISystem* gui = m_gameLayer ? m_gameLayer->GetGUISystem() : nullptr)
        gui->PreloadCharGen();
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandClearAmbientDialogs(int32_t, int32_t)
{
    ObjectArg speaker;
    if (!Pop(speaker))
        return ErrorPop;
    // The id is passed on unresolved, so a speaker that no longer exists still reaches the
    // dialogue manager.
    const ObjectId object = static_cast<ObjectId>(speaker.id);
    // The second argument is true just for the invalid id, which sets a call without a speaker
    // apart from one that names a speaker.
    CAmbientDialogManager::GetInstance()->StopDialogs(object, object == InvalidObjectId, true);
    // Pushes 1 whether or not a dialogue was running.
    return Push(1);
}

int32_t CVirtualMachineCommands::ExecuteCommandTacticPreset(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    // The getter has a creature and nothing else on the stack. It must return before the preset id
    // is popped, or it would take a value that belongs to the calling script.
    if (id == CommandGetTacticPresetId)
    {
        const PartyTactics* tactics = TacticsOf(ResolveObject(creature.id));
        return Push(tactics ? tactics->GetActivePresetId() : 0);
    }
    int32_t presetId = 0;
    if (!Pop(presetId))
        return ErrorPop;
    // The creature is looked up only after both pops, so a missing one leaves the stack balanced
    // and the command simply has no effect.
    if (PartyTactics* tactics = TacticsOf(ResolveObject(creature.id)))
    {
        if (id == CommandSetTacticPresetId)
            tactics->ApplyPresetId(presetId);
        else
            tactics->AddPresetId(presetId);
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandFrameBufferEffect(int32_t id, int32_t)
{
    YDBase::YDString effect;
    // The two commands share only their first argument. This one goes on with a resource name and
    // a float, the other with an integer switch, so the id has to be tested before anything is
    // popped.
    if (id == CommandFrameBufferSetEffectResource)
    {
        YDBase::YDString resource;
        float value = 0.0f;
        if (!PopArguments(effect, resource, value))
            return ErrorPop;
        Ydrin::GetGraphics().SetFrameBufferEffectFloat(effect, resource, value);
        return 0;
    }
    int32_t enable = 0;
    if (!PopArguments(effect, enable))
        return ErrorPop;
    Ydrin::GetGraphics().SetFrameBufferNodeActive(effect, enable != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandAchievement(int32_t id, int32_t)
{
    YDBase::YDString name;
    int32_t index = 0;
    // Decides the type of the single argument: a string for the two commands listed here, an
    // integer for the rest. A new by-name command must be added here as well as to the switch, or
    // its string would be popped as an integer.
    const bool byName = id == CommandUnlockAchievement || id == CommandGetHasAchievement;
    if (byName ? !Pop(name) : !Pop(index))
        return ErrorPop;
    // Fetched after the pop, so the argument is gone from the stack even when there are no online
    // features.
    Ydrin::IOnlineFeatures* online = Online();
    switch (id)
    {
    case CommandUnlockAchievement:
        if (online)
            online->UnlockAchievement(name);
        return 0;
    case CommandUnlockAchievementById:
        if (online)
            online->UnlockAchievementById(index);
        return 0;
    case CommandGetHasAchievement:
        // A missing service and a locked achievement look the same to the script: both give 0.
        return Push(online && online->HasAchievement(name) ? 1 : 0);
    // Takes any id not named above and relies on the index, which was popped because byName is
    // false for such an id.
    default:
        return Push(online && online->HasAchievementById(index) ? 1 : 0);
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandIncrementAchievementCount(int32_t, int32_t)
{
    int32_t index = 0;
    int32_t amount = 0;
    if (!PopArguments(index, amount))
        return ErrorPop;
    Ydrin::IOnlineFeatures* online = Online();
    // Three answers are possible: -1 without online features, 0 when the service reports failure,
    // 1 when it reports success.
    if (!online)
        return Push(-1);
    return Push(online->IncrementAchievementCount(index, amount) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandStat(int32_t id, int32_t)
{
    YDBase::YDString stat;
    int32_t i1 = 0;
    // Both commands begin with the stat's name and an integer. The update carries three more
    // values, which have to be popped in the same call to keep their order.
    if (id == CommandUpdateStat)
    {
        int32_t i2 = 0;
        float value = 0.0f;
        YDBase::YDString text;
        if (!PopArguments(stat, i1, i2, value, text))
            return ErrorPop;
        if (Ydrin::IOnlineFeatures* online = Online())
            online->UpdateStat(stat, i1, i2, value, text);
        return 0;
    }
    if (!PopArguments(stat, i1))
        return ErrorPop;
    // The value arrives later, from the online service; the script sees none now.
    if (Ydrin::IOnlineFeatures* online = Online())
        online->RequestStat(stat, i1);
    // The literal must stay a float: a plain 0 would push an integer cell where the script expects
    // a float.
    return Push(0.0f);
}

int32_t CVirtualMachineCommands::ExecuteCommandSendTelemetry(int32_t, int32_t)
{
    int32_t group = 0;
    int32_t code = 0;
    YDBase::YDString text;
    if (!PopArguments(group, code, text))
        return ErrorPop;
    // Group and code change from signed to unsigned here, so a script's -1 arrives as 4294967295.
    if (Ydrin::IOnlineFeatures* online = Online())
        online->SendTelemetry(static_cast<uint32_t>(group), static_cast<uint32_t>(code), text, 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandTakeScreenshot(int32_t, int32_t argumentCount)
{
    int32_t story = 0;
    int32_t titleId = 0;
    int32_t textId = 0;
    int32_t kind = 0;
    // Called without arguments, the command goes on with these defaults: kind 0, no story flag, an
    // empty name and text id 0 for both title and description.
    YDBase::YDString name;
    // The arguments come all together or not at all.
    if (argumentCount > 0 && !PopArguments(story, titleId, textId, kind, name))
        return ErrorPop;

    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    // Tested after the pops, so turning the option off doesn't unbalance the stack.
    if (!options.GetBool(u"AutoScreenshots"))
        return 0;

    YDBase::YDString label;
    // Kinds 2 and 3 prefer their alternative text and fall back to the label of kind 0 or 1. Kind
    // 2, for example, asks for text 400316 and, if that is empty, for 398835.
    switch (kind)
    {
    case 0:
        label = TalkTableText(ScreenshotLabelStory);
        break;
    case 1:
        label = TalkTableText(ScreenshotLabelAchievement);
        break;
    case 2:
        label = TalkTableText(ScreenshotLabelStoryAlternative);
        if (label.IsEmpty())
            label = TalkTableText(ScreenshotLabelStory);
        break;
    case 3:
        label = TalkTableText(ScreenshotLabelAchievementAlternative);
        if (label.IsEmpty())
            label = TalkTableText(ScreenshotLabelAchievement);
        break;
    // An unknown kind leaves the label empty but doesn't stop the screenshot; only the title and
    // the description are required below.
    default:
        break;
    }

    // A screenshot without its title and text would be filed without a caption: none is taken.
    const YDBase::YDString title = TalkTableText(static_cast<uint32_t>(titleId));
    const YDBase::YDString description = TalkTableText(static_cast<uint32_t>(textId));
    if (title.IsEmpty() || description.IsEmpty())
        return 0;

    const TakeScreenshotMessage message(story != 0, title, description, label, name);
    if (IGameModeController* modes = m_gameLayer ? m_gameLayer->GetGameModeController() : nullptr)
        modes->HandleMessage(message);
    // The alert has its own option and also needs a player party. The game layer is tested again
    // because the condition above guards only its own call.
    if (options.GetBool(u"AutoScreenshotsNotification") && m_gameLayer && m_gameLayer->GetPlayerParty())
    {
        if (IGUISystem* gui = m_gameLayer->GetGUISystem())
            gui->AddAlert(TalkTableText(ScreenshotTakenAlert), YDBase::YDString(), 0);
    }
    return 0;
}
