#pragma once
// What the plot, journal, conversation and world-map script commands need of the story side of
// the game: the party's plot manager, the module's journal, world map, army control and training
// tutorial, dialogs and travel. The owners install an implementation; until they do, the default
// one has no module and no plot manager, and changes nothing.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class ArmyInfo;

class StoryServices : public InstalledService<StoryServices>
{
public:
    // A party's plot manager: plots by resource name or GUID text, flags by index.
    class Plots
    {
    public:
        virtual ~Plots() = default;
        virtual void SetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool value, bool fifth, ObjectId caller) = 0;
        virtual bool GetPlotFlag(const YDBase::YDString& plot, int32_t flag, bool fourth, ObjectId caller) = 0;
        // Empty when the plot is not found.
        virtual YDBase::YDString GetResRef(const YDBase::YDString& plot) = 0;
        virtual YDBase::YDString GetGuid(const YDBase::YDString& plot) = 0;
        virtual YDBase::YDString GetFlagName(const YDBase::YDString& plot, int32_t flag) = 0;
        virtual int32_t GetRewardId(const YDBase::YDString& plot, int32_t flag) = 0;
        // -1 when the plot is not found.
        virtual int32_t GetNameStringId(const YDBase::YDString& plot) = 0;
        virtual YDBase::YDString GetPlotText(const YDBase::YDString& plot, int32_t flag) = 0;
        virtual void ShowAllCodexEntries() = 0;
    };

    virtual ~StoryServices() = default;

    // --- plots: the player party's manager, else the one of the creature's party; null: none ---
    virtual Plots* GetPlotManager(ObjectId /*creature*/) { return nullptr; }

    // --- conversations ---
    // Template field "Conversation" of the placed object is not empty.
    virtual bool HasDefaultConversation(ObjectId /*object*/) { return false; }
    virtual int32_t GetConversationEntryParameter() { return 0; }
    virtual bool IsDialogAmbient() { return false; }
    // Dialog mode 4 with value 1 for the slide show.
    virtual void StartSlideShow(const YDBase::YDString& /*name*/) {}

    // --- the module ---
    virtual bool HasModule() { return false; }
    // In the module's area list or one of its further area lists.
    virtual bool IsModuleArea(const YDBase::YDString& /*area*/) { return false; }
    // The loading mode (9, value 1) with an entry-point record of kind 7.
    virtual void StartAreaTransition(const YDBase::YDString& /*area*/, const YDBase::YDString& /*entryPoint*/,
                                     ObjectId /*caller*/)
    {
    }
    virtual void LinkAreaMiniMaps(const YDBase::YDString& /*area1*/, const YDBase::YDString& /*area2*/) {}
    virtual void SetSharedCharAreaNames(const YDBase::YDString& /*stageArea*/, const YDBase::YDString& /*partyPicker*/) {}
    // The rules table that lists the followers by tag.
    virtual YDBase::YDString GetPartyPickerName() { return YDBase::YDString(u"partypicker"); }
    // The id of the rules table of that name; -1 when none has it.
    virtual int32_t FindRulesTable(const YDBase::YDString& /*name*/) { return -1; }
    virtual void RevealPlayerAreaMap() {}
    // Into the story log of the save storage, when there is one.
    virtual void LogStoryEvent(int32_t /*stringId*/) {}

    // --- placed objects ---
    // False when the object is no waypoint with a map pin.
    virtual bool GetMapPinState(ObjectId /*waypoint*/, int32_t& /*state*/) { return false; }
    virtual void SetMapPinState(ObjectId /*waypoint*/, int32_t /*state*/) {}
    virtual void SetPlotGiver(ObjectId /*object*/, bool /*giver*/) {}
    virtual void SetShowAsAllyOnMap(ObjectId /*creature*/, bool /*show*/) {}

    // --- training tutorial: false without module ---
    virtual bool SetTrainingMode(int32_t /*mode*/) { return false; }
    virtual bool BeginTrainingStep(int32_t /*step*/, int32_t /*value1*/, int32_t /*value2*/) { return false; }
    // The module's tutorial control hears that the player reached a training step (with the
    // ability or item as filter, 0 for none); nothing without one.
    virtual void SignalTrainingStep(int32_t /*step*/, int32_t /*filter*/ = 0) {}

    // --- journal ---
    virtual void SetStoryPlot(const YDBase::YDString& /*resRef*/) {}
    virtual bool IsQuestGroup(const YDBase::YDString& /*name*/) { return false; }
    virtual void CloseQuestGroup(const YDBase::YDString& /*name*/) {}
    virtual void CloseQuest(const YDBase::YDString& /*name*/) {}
    virtual void RemoveQuest(const YDBase::YDString& /*name*/) {}
    virtual void SelectChanterBoard(int32_t /*board*/) {}

    // --- world map ---
    virtual void SetWorldMapGUIStatus(int32_t /*status*/) {}
    virtual bool IsLocationOnMap(ObjectId /*map*/, ObjectId /*location*/) { return false; }
    virtual void SetWorldMapPlayerLocation(ObjectId /*map*/, ObjectId /*location*/) {}
    // -1 clears the secondary map.
    virtual void SetWorldMap(bool /*primary*/, ObjectId /*map*/) {}
    // Stores from and to, starts the travel, tells the observers.
    virtual void StartTravel(const YDBase::YDString& /*from*/, const YDBase::YDString& /*to*/, bool /*possible*/,
                             ObjectId /*location*/)
    {
    }
    virtual void SetTravelStatus(int32_t /*status*/) {}
    virtual void SetMapLocationName(ObjectId /*location*/, int32_t /*stringId*/) {}
    // The world map's screens and the end of a random encounter; nothing without a world map.
    virtual void OpenPrimaryWorldMap() {}
    virtual void ClosePrimaryWorldMap() {}
    virtual void OpenFadeMap() {}
    virtual void CompleteRandomEncounter() {}

    // --- army control: false without one; actions that are not there are ignored ---
    virtual bool SetPlotActionSet(int32_t /*set*/) { return false; }
    virtual void SetPlotActionsEnabled(uint8_t /*enabled*/) {}
    // Null when the action or the army control is missing.
    virtual ArmyInfo* FindPlotAction(int32_t /*action*/) { return nullptr; }
    virtual void SetPlotActionState(int32_t /*action*/, int32_t /*state*/) {}
    virtual void SetPlotActionCount(int32_t /*action*/, int32_t /*count*/) {}
    // The event is queued from the caller to the target when the cooldown runs out.
    virtual void SetPlotActionCooldown(int32_t /*action*/, float /*seconds*/, int32_t /*eventType*/,
                                       ObjectId /*caller*/, ObjectId /*target*/, const YDBase::YDString& /*text*/)
    {
    }
};
