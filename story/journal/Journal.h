#pragma once
// Journal: the quest log of the running module. It keeps the open and completed quests with their
// texts, the quests still waiting for their parent, the quest groups they are filed under, the
// quest the player follows (the active quest), the markers that point at quest givers and quest
// destinations, and the story text of the save summary and the loading screen. The interface
// reads it as the token root "Journal"; saves hold it as "JRNL" in the module's struct.
//
// The plot manager drives it whenever a plot flag is set; scripts close and remove quests; the
// creatures add and remove themselves as quest givers. It never polls.
//
// The codex, the chanter board and the conversation history (JournalModels.h) live in the journal
// too; their operations are in JournalCodex.cpp. The conversation history is saved with the
// journal; the codex is rebuilt from the plots, whose manager keeps its new marks.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/module/ModuleJournal.h"
#include "story/journal/JournalModels.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "resources/tlk/TlkString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class AcceptChantersQuestMessage;
class C2DASource;
class CCObject;
class ClearChanterBoardMessage;
class GFF4Document;
class GFF4Struct;
class MarkAllCodexAsReadMessage;
class MarkCodexAsReadMessage;
class PlotManager;
class SetActiveQuestMessage;

class JournalEntry final : public SmartData::SmartObject
{
public:
    JournalEntry();

    SmartData::StringAttribute resRef;
    SmartData::TlkStringAttribute name;
    SmartData::TlkStringAttribute description;
    SmartData::StringAttribute parentPlot;
    SmartData::StringAttribute areaTag;
    SmartData::BoolAttribute completed;
    SmartData::StringAttribute plotGroup;
    SmartData::BoolAttribute updated;
    SmartData::StringAttribute offerId;
};

class PlotGroup final : public SmartData::SmartObject
{
public:
    static constexpr uint16_t NoPriority = 0xFFFF;

    PlotGroup();

    SmartData::StringAttribute resRef;
    SmartData::TlkStringAttribute name;
    SmartData::BoolAttribute expandedInCurrentQuests;
    SmartData::BoolAttribute expandedInCompletedQuests;
    SmartData::UShortAttribute priority;
};

// One destination marker. A rebuild of the markers gives a marker still in the list its new values.
class PlotTip final : public SmartData::SmartObject
{
public:
    PlotTip(const YDBase::YDString& tooltip, ObjectId object, bool activeQuest);

    SmartData::ObjectIdAttribute object;
    SmartData::StringAttribute tooltip;
    SmartData::BoolAttribute activeQuest;
};

class Journal final : public SmartData::SmartObject, public Client::IModuleJournal
{
    QM_DECLARE_RECEIVER_TYPE(Journal)

public:
    // What the journal reaches outside itself. The defaults answer from the running game; tests
    // hand in their own.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The game option "PlotAssist".
        virtual bool IsPlotAssistOn();
        // The player's object, null without a player.
        virtual CCObject* GetPlayerObject();
        // A placed object by id, null when there is none.
        virtual CCObject* FindPlacedObject(ObjectId id);
        // The n-th object of the module with the tag; -1 when there are no more.
        virtual ObjectId GetObjectByTag(const YDBase::YDString& tag, int32_t n);
        // The player party's plot manager, null when there is none.
        virtual PlotManager* GetPlotManager();
        // Queues the script event "quest completed" (98) for the module, with the quest's title.
        virtual void PostQuestCompleted(const YDBase::YDString& title);
        // Copies the story text into the loading screen.
        virtual void ShowLoadingText(const TlkString& text);

        // --- what the codex and the chanter board reach ---
        // A rules table by id, null when it does not exist.
        virtual const C2DASource* GetRulesTable(int32_t table);
        virtual bool HasPlayerParty();
        // The player's creature, which accepting a chanter offer names as the acting object.
        virtual ObjectId GetPlayerCreatureId();
        // The party's big alert of a newly unlocked entry, and the small codex alert.
        virtual void AddCodexUberAlert(const YDBase::YDString& resRef, const YDBase::YDString& name);
        virtual void SetCodexAlert(const YDBase::YDString& resRef);
        virtual void SendTelemetry(uint32_t group, uint32_t code, const YDBase::YDString& text);
        // Queues the script event "codex unlocked" (100) for the module.
        virtual void PostCodexUnlocked(const YDBase::YDString& resRef, bool firstUnlock, uint32_t nameStrRef,
                                       uint32_t textStrRef);
    };

    static constexpr int32_t QuestCompletedEvent = 98;
    // The area loading screen, whose "LoadingText" the story text fills.
    static constexpr int32_t LoadingScreen = 14;
    static constexpr int32_t CodexUnlockedEvent = 100;
    static constexpr int32_t MaxConversations = 25;
    // Rules table 108 (plot types, with the codex column) and table 116 (board offers, with the plot
    // and offer-flag columns) are the plot manager's as well: its constants name them.
    static constexpr int32_t ChanterBoardTable = 115;
    static constexpr uint32_t PlotTypeNameColumn = 0xA4227C06u;
    static constexpr uint32_t BoardTextureColumn = 0xDD5E6F00u;
    static constexpr uint32_t BoardHeaderTextColumn = 0xB49CA166u;
    static constexpr uint32_t BoardHeaderStrRefColumn = 0x46E25C69u;
    static constexpr uint32_t OfferBoardColumn = 0xE24463FFu;
    static constexpr uint32_t OfferAcceptFlagColumn = 0x861798A2u;
    // The telemetry of a spell-combination entry seen for the first time: group GAME, event CDSC.
    static constexpr uint32_t CodexTelemetryGroup = 0x47414D45u;
    static constexpr uint32_t SpellComboTelemetryCode = 0x43445343u;
    // The title of the group that collects the quests of no group.
    static constexpr uint32_t UngroupedTitleStringId = 350199;

    // Null: the running game's answers.
    explicit Journal(Environment* environment = nullptr);
    // A copy shares the entries, groups and markers of the original and owns none of them.
    Journal(const Journal& other);
    ~Journal() override;
    Journal* Clone() const override;

    // --- Client::IModuleJournal ---
    Journal* AsJournal() override { return this; }
    void SaveToGff(GFF4Struct& jrnl) override;
    void LoadFromGff(const GFF4Struct& jrnl) override;
    const TlkString& GetStoryText() const override { return m_storyText; }
    void RefreshMarkers() override
    {
        UpdatePlotGivers();
        UpdatePlotDestinations();
    }

    // --- quest entries ---
    // Adds a quest, or gives the open quest of the same title the new text. A completed title
    // never reopens. Waiting children of the quest follow it in.
    void UpdatePlotEntry(const YDBase::YDString& resRef, const TlkString& name, const TlkString& description,
                         const YDBase::YDString& parentPlot, const YDBase::YDString& areaTag,
                         const YDBase::YDString& offerId, const YDBase::YDString& plotGroup, bool completed,
                         bool updated);
    // A quest whose parent is not in the journal yet waits until it is.
    void AddPendingEntry(const YDBase::YDString& resRef, const TlkString& name, const TlkString& description,
                         const YDBase::YDString& parentPlot, const YDBase::YDString& areaTag,
                         const YDBase::YDString& offerId);
    // Completes an open quest; a top-level one moves to the completed quests with its descendants.
    void CompletePlot(const YDBase::YDString& resRef, bool postEvent);
    void CloseQuestGroup(const YDBase::YDString& groupResRef, bool postEvent);
    // Takes the quest out of every list and destroys it; true when one was found.
    bool RemoveQuest(const YDBase::YDString& resRef);
    // An existing group (case ignored) takes the new title.
    PlotGroup* AddPlotGroup(const YDBase::YDString& resRef, const TlkString& name);
    void SetActivePlot(const YDBase::YDString& resRef);
    void SetStoryText(const TlkString& text) { m_storyText = text; }
    void SetStoryPlot(const YDBase::YDString& resRef) { m_storyPlot = resRef; }
    const YDBase::YDString& GetStoryPlot() const { return m_storyPlot; }

    // --- queries ---
    bool IsPlotGroup(const YDBase::YDString& resRef) const { return FindPlotGroup(resRef) != nullptr; }
    PlotGroup* FindPlotGroup(const YDBase::YDString& resRef) const;
    bool IsPlotListed(const YDBase::YDString& resRef) const;
    bool IsPlotCompleted(const YDBase::YDString& resRef) const override;
    YDBase::YDString GetActivePlotResRef() const;
    JournalEntry* GetActivePlot() const { return m_activePlot.Value(); }
    // The group under which the journal screen shows the quest; empty when the chain breaks.
    YDBase::YDString GetQuestGroupOf(const YDBase::YDString& resRef) const;
    const YDBase::YDDynArray<JournalEntry*>& GetPlotList() const { return m_plotList.Value(); }
    const YDBase::YDDynArray<JournalEntry*>& GetCompletedPlots() const { return m_completedPlots.Value(); }
    const YDBase::YDDynArray<JournalEntry*>& GetPendingEntries() const { return m_pendingEntries; }
    const YDBase::YDDynArray<PlotGroup*>& GetPlotGroups() const { return m_plotGroups.Value(); }
    const std::map<YDBase::YDString, std::vector<YDBase::YDString>>& GetDestinationMap() const
    {
        return m_destinationMap;
    }

    // --- markers ---
    void AddPlotGiver(ObjectId id);
    void RemovePlotGiver(ObjectId id);
    void AddPlotDestination(const YDBase::YDString& tag, const YDBase::YDString& plotGuid, bool refresh);
    void RemovePlotDestination(const YDBase::YDString& tag, const YDBase::YDString& plotGuid);
    void UpdatePlotGivers();
    void UpdatePlotDestinations();
    int32_t GetPlotGiverCount() const { return m_plotGivers.Value().Size(); }
    ObjectId GetPlotGiver(int32_t i) const;
    int32_t GetPlotDestinationCount() const { return m_plotDestinations.Value().Size(); }
    ObjectId GetPlotDestination(int32_t i) const;
    const YDBase::YDDynArray<PlotTip*>& GetPlotDestinations() const { return m_plotDestinations.Value(); }

    // --- the codex ---
    // A codex plot's entry, in the group of its plot type; none without that group.
    void AddCodexEntry(int32_t plotType, const YDBase::YDString& resRef, const TlkString& name);
    // After the plots loaded: empty groups go, entries are ordered by resref and numbered from 1
    // across the groups.
    void SortCodex();
    // A codex flag was set (or restored from a save): the entry's page unlocks, with the alerts,
    // telemetry and script event of the news when `notify`.
    void UpdateCodexEntry(const YDBase::YDString& resRef, int32_t flagIndex, const TlkString& text, bool markNew,
                          bool notify, bool popup);
    // The resrefs of the entries marked new, group by group, as the plot manager saves them.
    YDBase::YDDynArray<YDBase::YDString> GetNewCodexEntries() const;
    void RefreshCodexUpdated();
    // The plot type of the group listing the resref, 0 when none does.
    int32_t GetCodexGroupIdOf(const YDBase::YDString& resRef) const;
    const YDBase::YDDynArray<CodexGroup*>& GetCodexGroups() const { return m_codexGroups.Value(); }
    bool IsCodexUpdated() const { return m_codexUpdated.Value(); }

    // --- the chanter board ---
    void OpenChanterBoard(int32_t boardId);
    void ClearChanterBoard();
    ChanterBoard* GetChanterBoard() const { return m_chanterBoard.Value(); }

    // --- the conversation history, newest first ---
    void BeginConversationRecord();
    // Speaker 0xFFFFFFFF: the speaker object no longer exists.
    void AddConversationLine(uint32_t speakerStrRef, uint32_t lineStrRef);
    void AddPlayerConversationLine(uint32_t lineStrRef);
    const YDBase::YDDynArray<ConversationRecord*>& GetConversations() const { return m_conversations.Value(); }

    // --- save ---
    static int32_t DeclareSaveStructs(GFF4Document& document);

    // The process-wide counter from which groups take their priorities; a new game keeps it.
    static uint16_t GetGroupPriorityCounter();
    static void SetGroupPriorityCounter(uint16_t value);

    bool HandleMessage(const SetActiveQuestMessage& message);
    bool HandleMessage(const AcceptChantersQuestMessage& message);
    bool HandleMessage(const ClearChanterBoardMessage& message);
    bool HandleMessage(const MarkCodexAsReadMessage& message);
    bool HandleMessage(const MarkAllCodexAsReadMessage& message);

private:
    using EntryList = SmartData::ObjectArrayAttribute<JournalEntry>;

    void DeclareAttributes();
    void BuildCodexGroups();
    void DestroyOwned();
    JournalEntry* FindListed(const YDBase::YDString& resRef) const;
    JournalEntry* FindCompleted(const YDBase::YDString& resRef) const;
    void AdoptPendingChildren(const YDBase::YDString& resRef);
    // The entry at the top of the parent chain within the open quests, bounded by the entry count.
    JournalEntry* RootOf(JournalEntry* entry) const;
    int32_t EntryCount() const { return m_plotList.Value().Size() + m_completedPlots.Value().Size(); }

    Environment* m_environment;
    std::unique_ptr<Environment> m_ownEnvironment;
    // A clone shares the original's objects and must not free them.
    bool m_ownsObjects = true;

    EntryList m_plotList;
    EntryList m_completedPlots;
    YDBase::YDDynArray<JournalEntry*> m_pendingEntries;
    SmartData::ObjectArrayAttribute<PlotGroup> m_plotGroups;
    SmartData::ObjectArrayAttribute<CodexGroup> m_codexGroups;
    SmartData::ObjectPointerAttribute<JournalEntry> m_activePlot;
    SmartData::ObjectPointerAttribute<ChanterBoard> m_chanterBoard;
    SmartData::BoolAttribute m_codexUpdated;
    std::vector<ObjectId> m_plotGiverIds;
    std::map<YDBase::YDString, std::vector<YDBase::YDString>> m_destinationMap;
    SmartData::ObjectArrayAttribute<CCObject> m_plotGivers;
    SmartData::ObjectArrayAttribute<PlotTip> m_plotDestinations;
    SmartData::ObjectArrayAttribute<ConversationRecord> m_conversations;
    TlkString m_storyText;
    YDBase::YDString m_storyPlot;
};

// The module's factory slot: journals of the running game.
void RegisterJournalFactory();
