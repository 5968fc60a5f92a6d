// Engine commands on the story: conversations and slide shows, plot flags and plot texts, the
// journal, the world map and area travel, the training tutorial, the plot actions of the army
// screen, map pins and the story log.
#include "script/commands/CVirtualMachineCommands.h"

#include "gamemodes/InterfaceServices.h"
#include "story/StoryServices.h"
#include "story/guidance/ArmyControl.h"
#include "world/areas/PartyServices.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

#include <iterator>

namespace
{
// The id -1 stands for no object and is turned away before the lookup. Lookup signals success with
// 0, and the pointer is tested as well before the type is read.
bool IsOfType(int32_t objectId, GameObjectType type)
{
    CGameObject* object = nullptr;
    return objectId != -1 &&
           ObjectRegistry::Lookup(CVirtualMachineCommands::ObjectIdOf(objectId), object) == 0 && object &&
           object->GetObjectType() == type;
}

// Passing InvalidObjectId instead of a creature selects the player's plots. The result can be
// null, and the callers here test it.
StoryServices::Plots* PlayerPlots()
{
    return StoryServices::Get().GetPlotManager(InvalidObjectId);
}
}

int32_t CVirtualMachineCommands::ExecuteCommandBeginConversation(int32_t, int32_t argumentCount)
{
    ObjectArg listener, owner;
    ResourceArg conversation;
    // The three arguments are passed together or not at all. Without them, listener and owner keep
    // the same default id, so the comparison below holds and the player's creature becomes the
    // listener.
    if (Passed(argumentCount, 0) && !PopArguments(listener, owner, conversation))
        return ErrorPop;
    const YDBase::YDString name = WithoutExtension(conversation.name);
    // Talking to oneself means talking to the player.
    if (listener.id == owner.id)
        listener.id = static_cast<int32_t>(PartyServices::Get().GetPlayerCreature());
    // The owner is the one who starts the conversation and has to be placed, active and alive;
    // otherwise the script gets 0. The listener is not checked here and goes to StartConversation
    // as it is.
    CCObject* speaker = ResolvePlacedObject(owner.id);
    if (!speaker || !speaker->IsActive() || speaker->IsDead())
        return Push(0);
    return Push(speaker->StartConversation(ObjectIdOf(listener.id), name) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandHasConversation(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    return Push(ResolvePlacedObject(object.id) && StoryServices::Get().HasDefaultConversation(ObjectIdOf(object.id)) ? 1 : 0);
}

// Neither form takes an argument. Command 443 pushes the entry parameter as a plain number, while
// the other id pushes 1 or 0.
int32_t CVirtualMachineCommands::ExecuteCommandConversationState(int32_t id, int32_t)
{
    StoryServices& story = StoryServices::Get();
    return Push(id == 443 ? story.GetConversationEntryParameter() : (story.IsDialogAmbient() ? 1 : 0));
}

int32_t CVirtualMachineCommands::ExecuteCommandBeginSlideShow(int32_t, int32_t)
{
    ResourceArg show;
    if (!Pop(show))
        return ErrorPop;
    // The name is passed on without its extension, the same way ExecuteCommandBeginConversation
    // treats a conversation.
    StoryServices::Get().StartSlideShow(WithoutExtension(show.name));
    return 0;
}

// Command 653 reads the state of a pin and the other id sets it. Both take the waypoint first, and
// the setting form takes the new state after it.
int32_t CVirtualMachineCommands::ExecuteCommandMapPinState(int32_t id, int32_t)
{
    ObjectArg waypoint;
    if (!Pop(waypoint))
        return ErrorPop;
    const bool found = IsOfType(waypoint.id, GameObjectType::Waypoint);
    if (id == 653)
    {
        int32_t state = -1;
        // Assigns -1 a second time so that a failed call gives -1 whatever it may have left in the
        // variable.
        if (!found || !StoryServices::Get().GetMapPinState(ObjectIdOf(waypoint.id), state))
            state = -1;
        return Push(state);
    }
    int32_t state = 0;
    if (!Pop(state))
        return ErrorPop;
    // The state has been popped by now, so an id that is not a waypoint leaves nothing on the
    // stack and changes nothing.
    if (found)
        StoryServices::Get().SetMapPinState(ObjectIdOf(waypoint.id), state);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDoAreaTransition(int32_t, int32_t)
{
    YDBase::YDString area, entryPoint;
    if (!PopArguments(area, entryPoint))
        return ErrorPop;
    StoryServices& story = StoryServices::Get();
    // The module has to exist before it can be asked about its areas, so the order of the two
    // tests matters. An area outside the module gives 0 and no transition is started.
    if (!story.HasModule() || !story.IsModuleArea(area))
        return Push(0);
    story.StartAreaTransition(area, entryPoint, ObjectIdOf(GetCallerId()));
    return Push(1);
}

int32_t CVirtualMachineCommands::ExecuteCommandLinkAreaMiniMaps(int32_t, int32_t)
{
    YDBase::YDString first, second;
    if (!PopArguments(first, second))
        return ErrorPop;
    StoryServices& story = StoryServices::Get();
    if (!story.HasModule())
        return Push(0);
    // The 1 pushed afterwards says that there was a module to make the link in. It does not report
    // on the two area names.
    story.LinkAreaMiniMaps(first, second);
    return Push(1);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetSharedCharAreaName(int32_t, int32_t)
{
    YDBase::YDString stage, picker;
    if (!PopArguments(stage, picker))
        return ErrorPop;
    // Without a module both names are dropped, and the script sees the same result as after a
    // successful call.
    if (StoryServices::Get().HasModule())
        StoryServices::Get().SetSharedCharAreaNames(stage, picker);
    return 0;
}

// The flag form, 661, takes creature, plot, index, value and an optional fifth argument. The
// variable form has no index, so its value comes third. Popping by the wrong form would shift the
// arguments that follow.
int32_t CVirtualMachineCommands::ExecuteCommandSetPartyPlot(int32_t id, int32_t argumentCount)
{
    ObjectArg creature;
    YDBase::YDString plot;
    if (!PopArguments(creature, plot))
        return ErrorPop;
    const bool flag = id == 661;
    int32_t index = 0, value = 0, fifth = 0;
    if (flag && !Pop(index))
        return ErrorPop;
    if (!Pop(value))
        return ErrorPop;
    if (flag && Passed(argumentCount, 4) && !Pop(fifth))
        return ErrorPop;
    // Plot variables beyond flags do not exist: the variable form only takes its arguments.
    if (!flag)
        return 0;
    // A creature without a plot manager is skipped without an error. The object that runs the
    // script goes along with the change, and any nonzero value sets the flag.
    if (StoryServices::Plots* plots = StoryServices::Get().GetPlotManager(ObjectIdOf(creature.id)))
        plots->SetPlotFlag(plot, index, value != 0, fifth != 0, ObjectIdOf(GetCallerId()));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetPartyPlot(int32_t id, int32_t argumentCount)
{
    ObjectArg creature;
    YDBase::YDString plot;
    if (!PopArguments(creature, plot))
        return ErrorPop;
    const bool flag = id == 660;
    int32_t index = 0, fourth = 0;
    if (flag && !Pop(index))
        return ErrorPop;
    if (flag && Passed(argumentCount, 3) && !Pop(fourth))
        return ErrorPop;
    // For any id but 660 the manager stays null, so the variable form pops its two arguments and
    // gives 0.
    StoryServices::Plots* plots = flag ? StoryServices::Get().GetPlotManager(ObjectIdOf(creature.id)) : nullptr;
    return Push(plots && plots->GetPlotFlag(plot, index, fourth != 0, ObjectIdOf(GetCallerId())) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetPlotText(int32_t id, int32_t)
{
    YDBase::YDString plot;
    if (!Pop(plot))
        return ErrorPop;
    int32_t flag = 0;
    // These ids pass a flag after the plot name. An id missing here would leave its flag on the
    // stack, and one too many would pop a value that belongs to something else.
    const bool flagged = id == 743 || id == 181 || id == 381;
    if (flagged && !Pop(flag))
        return ErrorPop;
    StoryServices::Plots* plots = PlayerPlots();
    switch (id)
    {
    case 742:
        return Push(plots ? plots->GetResRef(plot) : YDBase::YDString());
    case 853:
        return Push(plots ? plots->GetGuid(plot) : YDBase::YDString());
    case 743:
        return Push(plots ? plots->GetFlagName(plot, flag) : YDBase::YDString());
    case 181:
        return Push(plots ? plots->GetRewardId(plot, flag) : 0);
    // Without plots the answer for this string id is -1, while the reward id falls back to 0 and
    // the texts to an empty string.
    case 665:
        return Push(plots ? plots->GetNameStringId(plot) : -1);
    // Command 381 ends up here with the flag it popped. The script receives just the summary part
    // of the plot text, not the whole of it.
    default:
        return Push(plots ? PlotSummary(plots->GetPlotText(plot, flag)) : YDBase::YDString());
    }
}

// Returns what stands between the first opening and the first closing summary tag, or an empty
// string when either is missing. With two characters ahead of the opening tag and the word Hi
// framed, begin is 2, from is 11 and end is 13, so two characters are taken from position 11.
YDBase::YDString CVirtualMachineCommands::PlotSummary(const YDBase::YDString& text)
{
    static constexpr char16_t Open[] = u"<summary>";
    static constexpr char16_t Close[] = u"</summary>";
    const int begin = text.Find(Open);
    const int end = text.Find(Close);
    // The size of the array includes the terminating zero, hence the 1 taken off: the opening tag
    // is 9 characters long and the array 10.
    const int from = begin + static_cast<int>(std::size(Open) - 1);
    // A closing tag before the opening one frames nothing.
    if (begin < 0 || end < 0 || end < from)
        return {};
    return text.Mid(static_cast<YDBase::YDString::size_type>(from), static_cast<YDBase::YDString::size_type>(end - from));
}

// Command 842 takes a single argument, the mode. The other id takes a step and one value, with a
// second value that may be left out and is then 0.
int32_t CVirtualMachineCommands::ExecuteCommandTraining(int32_t id, int32_t argumentCount)
{
    int32_t first = 0;
    if (!Pop(first))
        return ErrorPop;
    if (id == 842)
    {
        StoryServices::Get().SetTrainingMode(first);
        return 0;
    }
    int32_t value1 = 0, value2 = 0;
    if (!Pop(value1))
        return ErrorPop;
    if (Passed(argumentCount, 2) && !Pop(value2))
        return ErrorPop;
    StoryServices::Get().BeginTrainingStep(first, value1, value2);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandJournal(int32_t id, int32_t)
{
    YDBase::YDString name;
    if (!Pop(name))
        return ErrorPop;
    StoryServices& story = StoryServices::Get();
    switch (id)
    {
    // The script gives a plot's name, but the story is set by resource reference, so the player's
    // plots translate it first. Without them the story plot stays as it was.
    case 750:
        if (StoryServices::Plots* plots = PlayerPlots())
            story.SetStoryPlot(plots->GetResRef(name));
        break;
    // A name can stand for a group or for a single quest, and each has its own closing call, so
    // the group test has to come first.
    case 846:
        if (story.IsQuestGroup(name))
            story.CloseQuestGroup(name);
        else
            story.CloseQuest(name);
        break;
    // Removal works on single quests alone; the name of a group is ignored.
    default:
        if (!story.IsQuestGroup(name))
            story.RemoveQuest(name);
        break;
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetObjectStoryFlag(int32_t id, int32_t)
{
    ObjectArg object;
    int32_t value = 0;
    if (!PopArguments(object, value))
        return ErrorPop;
    // Each id sets its own condition on the object: 751 accepts any placed object, 364 just a
    // creature. An object that does not fit is ignored.
    if (id == 751 && ResolvePlacedObject(object.id))
        StoryServices::Get().SetPlotGiver(ObjectIdOf(object.id), value != 0);
    else if (id == 364 && IsCreatureId(object.id))
        StoryServices::Get().SetShowAsAllyOnMap(ObjectIdOf(object.id), value != 0);
    return 0;
}

// The ids take different arguments, so each case pops its own, and several take none at all. No
// case pushes a result.
int32_t CVirtualMachineCommands::ExecuteCommandWorldMap(int32_t id, int32_t)
{
    StoryServices& story = StoryServices::Get();
    switch (id)
    {
    case 752:
    {
        int32_t status = 0;
        if (!Pop(status))
            return ErrorPop;
        story.SetWorldMapGUIStatus(status);
        return 0;
    }
    case 754:
    {
        ObjectArg map, location;
        if (!PopArguments(map, location))
            return ErrorPop;
        // Both types are confirmed before the story is asked whether the location lies on that
        // map. A location from another map leaves the player's position unchanged.
        if (IsOfType(map.id, GameObjectType::MapObject) && IsOfType(location.id, GameObjectType::MapLocation) &&
            story.IsLocationOnMap(ObjectIdOf(map.id), ObjectIdOf(location.id)))
            story.SetWorldMapPlayerLocation(ObjectIdOf(map.id), ObjectIdOf(location.id));
        return 0;
    }
    case 755:
    case 756:
    {
        ObjectArg map;
        if (!Pop(map))
            return ErrorPop;
        // The flag tells the two maps apart: true for 755, false for 756. The map of 756 can also
        // be cleared by passing -1, whereas 755 ignores an id that is not a map.
        if (IsOfType(map.id, GameObjectType::MapObject))
            story.SetWorldMap(id == 755, ObjectIdOf(map.id));
        else if (id == 756 && map.id == -1)
            story.SetWorldMap(false, InvalidObjectId);
        return 0;
    }
    case 757:
        story.OpenPrimaryWorldMap();
        return 0;
    case 387:
        story.ClosePrimaryWorldMap();
        return 0;
    case 309:
        story.OpenFadeMap();
        return 0;
    case 332:
        story.RevealPlayerAreaMap();
        return 0;
    case 697:
        story.CompleteRandomEncounter();
        return 0;
    case 600:
    {
        ObjectArg location;
        int32_t stringId = 0;
        if (!PopArguments(location, stringId))
            return ErrorPop;
        if (IsOfType(location.id, GameObjectType::MapLocation))
            story.SetMapLocationName(ObjectIdOf(location.id), stringId);
        return 0;
    }
    // This goes through the player's plots and not the story services, so it needs the null test
    // that the cases above do without.
    default:
        if (StoryServices::Plots* plots = PlayerPlots())
            plots->ShowAllCodexEntries();
        return 0;
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandWorldMapStartTravelling(int32_t, int32_t argumentCount)
{
    YDBase::YDString from, to;
    if (!PopArguments(from, to))
        return ErrorPop;
    ObjectArg location;
    if (Passed(argumentCount, 2) && !Pop(location))
        return ErrorPop;
    // An id that is not a map location is replaced by InvalidObjectId, so StartTravel does not
    // receive an object of another type.
    const ObjectId mapLocation =
        IsOfType(location.id, GameObjectType::MapLocation) ? ObjectIdOf(location.id) : InvalidObjectId;
    // Travel needs both a start and a destination name. If either is empty, StartTravel is still
    // called, but with false, and the status becomes 2 where it would otherwise be 1.
    const bool possible = !from.IsEmpty() && !to.IsEmpty();
    StoryServices& story = StoryServices::Get();
    story.StartTravel(from, to, possible, mapLocation);
    story.SetTravelStatus(possible ? 1 : 2);
    return 0;
}

// The first argument is popped before the id is examined because all forms have one. For 810 it is
// the action set and for 795 the switch; for the others it names the plot action.
int32_t CVirtualMachineCommands::ExecuteCommandPlotAction(int32_t id, int32_t argumentCount)
{
    StoryServices& story = StoryServices::Get();
    int32_t first = 0;
    if (!Pop(first))
        return ErrorPop;
    if (id == 810)
    {
        story.SetPlotActionSet(first);
        return 0;
    }
    if (id == 795)
    {
        // Just the low byte is kept, so 1 stays 1, 256 becomes 0 and -1 becomes 255.
        story.SetPlotActionsEnabled(static_cast<uint8_t>(first & 0xFF));
        return 0;
    }
    switch (id)
    {
    case 797:
    {
        // An action that is not found reads as 0, which a script cannot tell apart from a stored
        // 0; 799 behaves the same way.
        const ArmyInfo* action = story.FindPlotAction(first);
        return Push(action ? action->state.Value() : 0);
    }
    case 799:
    {
        const ArmyInfo* action = story.FindPlotAction(first);
        return Push(action ? action->health.Value() : 0);
    }
    // Both forms take one value after the action, so they share the pop: 798 sets the count and
    // 796 the state.
    case 796:
    case 798:
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        if (id == 798)
            story.SetPlotActionCount(first, value);
        else
            story.SetPlotActionState(first, value);
        return 0;
    }
    default:
    {
        float cooldown = 0.0f;
        int32_t eventType = 0;
        ObjectArg target;
        if (!PopArguments(cooldown, eventType, target))
            return ErrorPop;
        YDBase::YDString text;
        // Counting from 0, the action is argument 0, the next three are 1 to 3, and the text is 4.
        // When it is left out, an empty text is passed on.
        if (Passed(argumentCount, 4) && !Pop(text))
            return ErrorPop;
        story.SetPlotActionCooldown(first, cooldown, eventType, ObjectIdOf(GetCallerId()), ObjectIdOf(target.id), text);
        return 0;
    }
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandOpenJournalPRCTab(int32_t, int32_t argumentCount)
{
    YDBase::YDString entry;
    // The entry may be left out; the tab is then opened with an empty name.
    if (Passed(argumentCount, 0) && !Pop(entry))
        return ErrorPop;
    InterfaceServices::Get().GoToJournalPRCTab(entry);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandLogStoryEvent(int32_t, int32_t)
{
    int32_t stringId = 0;
    if (!Pop(stringId))
        return ErrorPop;
    // String ids of 0 and below are not logged, and the script gets no error for them.
    if (stringId > 0)
        StoryServices::Get().LogStoryEvent(stringId);
    return 0;
}
