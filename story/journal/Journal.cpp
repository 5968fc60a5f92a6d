/*
 * Keeps the player's quest journal: open, completed and waiting quests, quest groups, the map
 * markers of quest givers and destinations, and the recent conversations with the story text.
 * Quests enter through UpdatePlotEntry, which also adopts waiting children of the new quest, and
 * leave through CompletePlot or RemoveQuest. A change of the active quest or of the destinations
 * rebuilds the marker list, since markers show which of them belong to the active quest. The
 * journal's lists own their objects, while the active quest and the quest givers are borrowed
 * pointers. Questions to the running game go through Environment. Saving fills structs that
 * DeclareSaveStructs laid out beforehand, and loading replays the saved values through the same
 * methods that play uses.
 */
#include "story/journal/Journal.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "gamemodes/InterfaceServices.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "script/data/CScriptEvent.h"
#include "script/data/Gff4Values.h"
#include "story/plot/PlotManager.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <new>

namespace
{
using YDBase::YDString;

// The constructor registers the journal as a token root under this name; the destructor looks the
// root up by object instead.
constexpr const char16_t* JournalToken = u"Journal";

// Save struct types and labels.
constexpr uint32_t QuestStruct = YDBase::FourCC("QEST");
constexpr uint32_t DestinationStruct = YDBase::FourCC("PDST");
constexpr uint32_t LineStruct = YDBase::FourCC("CLIN");
constexpr uint32_t ConversationStruct = YDBase::FourCC("CONV");
constexpr uint32_t GroupStruct = YDBase::FourCC("GROU");
constexpr uint32_t JournalStruct = YDBase::FourCC("JRNL");

// These numbers identify the fields inside a save. Changing one makes the reader miss the field in
// existing saves and fall back to its default value.
constexpr uint32_t ResRefLabel = 16510;
constexpr uint32_t NameLabel = 16507;
constexpr uint32_t DescriptionLabel = 16508;
constexpr uint32_t ParentLabel = 16509;
constexpr uint32_t AreaTagLabel = 16512;
constexpr uint32_t CompletedLabel = 16523;
constexpr uint32_t PlotGroupLabel = 16524;
constexpr uint32_t UpdatedLabel = 16540;
constexpr uint32_t OfferIdLabel = 16541;
constexpr uint32_t TagLabel = 16514;
constexpr uint32_t GuidsLabel = 16515;
constexpr uint32_t SpeakerLabel = 16518;
constexpr uint32_t LineLabel = 16519;
constexpr uint32_t PlayerLineLabel = 16520;
constexpr uint32_t LinesLabel = 16517;
constexpr uint32_t GroupResRefLabel = 16526;
constexpr uint32_t ExpandedCurrentLabel = 16527;
constexpr uint32_t ExpandedCompletedLabel = 16528;
constexpr uint32_t PriorityLabel = 16529;
constexpr uint32_t OpenQuestsLabel = 16505;
constexpr uint32_t CompletedQuestsLabel = 16506;
constexpr uint32_t PendingQuestsLabel = 16522;
constexpr uint32_t DestinationsLabel = 16513;
constexpr uint32_t ConversationsLabel = 16516;
constexpr uint32_t StoryTextLabel = 16511;
// Shares its number with ResRefLabel. The two do not clash because one is a field of the journal
// struct and the other a field of the quest struct.
constexpr uint32_t ActiveQuestLabel = 16510;
constexpr uint32_t GroupsLabel = 16525;

// The last priority handed to a quest group, shared by the whole process and not kept per journal.
// UpdatePlotEntry raises it before use, so the first group gets the number after NoPriority and
// later groups get rising ones.
uint16_t g_groupPriorityCounter = PlotGroup::NoPriority;

// Compares pointers, not contents, so two entries with equal values stay distinct. Returns -1 when
// the item is absent.
template <class P>
int32_t IndexOf(const YDBase::YDDynArray<P*>& list, const P* item)
{
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i] == item)
            return i;
    }
    return -1;
}

// Rebuilds the list without one slot, keeping the order of the rest. The removed object is not
// deleted; the caller has to move it elsewhere or delete it. An index outside the list, such as
// the -1 of IndexOf, removes nothing.
template <class P>
void RemoveAt(YDBase::YDDynArray<P*>& list, int32_t index)
{
    YDBase::YDDynArray<P*> kept;
    kept.Reserve(list.Size());
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (i != index)
            kept.Add(list[i]);
    }
    list.Swap(kept);
}

// Returns the first match in list order. Quest names are compared with == here, while
// FindPlotGroup and the parent checks use EqualsNoCase.
JournalEntry* FindByResRef(const YDBase::YDDynArray<JournalEntry*>& list, const YDString& resRef)
{
    for (JournalEntry* entry : list)
    {
        if (entry && entry->resRef.Value() == resRef)
            return entry;
    }
    return nullptr;
}

void WriteQuest(GFF4Struct quest, const JournalEntry& entry, bool open)
{
    quest.SetStringField(ResRefLabel, entry.resRef.Value());
    quest.SetTalkStringField(NameLabel, entry.name.Value());
    quest.SetTalkStringField(DescriptionLabel, entry.description.Value());
    quest.SetStringField(ParentLabel, entry.parentPlot.Value());
    quest.SetStringField(AreaTagLabel, entry.areaTag.Value());
    quest.SetByteField(CompletedLabel, entry.completed.Value() ? 1 : 0);
    quest.SetStringField(PlotGroupLabel, entry.plotGroup.Value());
    // Completed and waiting quests keep neither their offer nor their news mark.
    if (open)
    {
        quest.SetStringField(OfferIdLabel, entry.offerId.Value());
        quest.SetByteField(UpdatedLabel, entry.updated.Value() ? 1 : 0);
    }
}

// The list has to be resized before its elements are filled. When the field is missing or the
// resize fails, that list is left out and the rest of the save goes on.
void WriteQuestList(const GFF4Struct& jrnl, uint32_t label, const YDBase::YDDynArray<JournalEntry*>& entries, bool open)
{
    GFF4List list = jrnl.GetList(label);
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(entries.Size())))
        return;
    for (int32_t i = 0; i < entries.Size(); ++i)
        WriteQuest(list.GetStructElement(static_cast<uint32_t>(i)), *entries[i], open);
}

// A saved quest's values, missing ones at their defaults.
struct SavedQuest
{
    YDString resRef, parent, areaTag, offerId, plotGroup;
    TlkString name, description;
    bool completed = false;
    bool updated = false;
};

// Reads a quest from any of the three saved lists. Completed and waiting quests are written
// without an offer id or an updated mark, so these two are only meaningful for open quests.
SavedQuest ReadQuest(const GFF4Struct& quest)
{
    SavedQuest saved;
    saved.resRef = quest.ReadStringField(ResRefLabel, YDString());
    saved.name = quest.GetTalkStringField(NameLabel, TlkString());
    saved.description = quest.GetTalkStringField(DescriptionLabel, TlkString());
    saved.parent = quest.ReadStringField(ParentLabel, YDString());
    saved.areaTag = quest.ReadStringField(AreaTagLabel, YDString());
    saved.offerId = quest.ReadStringField(OfferIdLabel, YDString());
    saved.plotGroup = quest.ReadStringField(PlotGroupLabel, YDString());
    saved.completed = quest.GetByteField(CompletedLabel, 0) != 0;
    saved.updated = quest.GetByteField(UpdatedLabel, 0) != 0;
    return saved;
}

CClientExoApp* App()
{
    return CClientExoApp::GetInstance();
}

// A new entry with the values every entry starts from; null when memory runs out.
JournalEntry* NewEntry(const YDString& resRef, const TlkString& name, const TlkString& description)
{
    // The nothrow form turns a failed allocation into null, which both callers test before they
    // touch the entry.
    auto* entry = new (std::nothrow) JournalEntry();
    if (!entry)
        return nullptr;
    entry->resRef.SetValue(resRef);
    entry->name.SetValue(name);
    entry->description.SetValue(description);
    return entry;
}
}

// --- the objects of the journal -----------------------------------------------------------------

JournalEntry::JournalEntry()
{
    name.SetValue(TlkString());
    description.SetValue(TlkString());
    DeclareAttribute(u"ResRef", resRef);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Description", description);
    DeclareAttribute(u"ParentPlot", parentPlot);
    DeclareAttribute(u"AreaTag", areaTag);
    DeclareAttribute(u"Completed", completed);
    DeclareAttribute(u"PlotGroup", plotGroup);
    DeclareAttribute(u"Updated", updated);
    DeclareAttribute(u"OfferId", offerId);
}

// A new group starts unfolded in both lists and without a priority. UpdatePlotEntry gives it one
// when the first quest names the group as its parent.
PlotGroup::PlotGroup() : expandedInCurrentQuests(true), expandedInCompletedQuests(true), priority(NoPriority)
{
    DeclareAttribute(u"ResRef", resRef);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"ExpandedInCurrentQuests", expandedInCurrentQuests);
    DeclareAttribute(u"ExpandedInCompletedQuests", expandedInCompletedQuests);
    DeclareAttribute(u"Priority", priority);
}

// Holds the object's id, not a pointer, so a marker does not depend on the object staying in the
// world.
PlotTip::PlotTip(const YDString& tip, ObjectId id, bool active)
    : object(static_cast<uint32_t>(id)), tooltip(tip), activeQuest(active)
{
    DeclareAttribute(u"Object", object);
    DeclareAttribute(u"Tooltip", tooltip);
    DeclareAttribute(u"ActiveQuest", activeQuest);
}

// --- the running game's answers ----------------------------------------------------------------

bool Journal::Environment::IsPlotAssistOn()
{
    return Ydrin::GetOptions().GetBool(u"PlotAssist");
}

void Journal::Environment::ShowLoadingText(const TlkString& text)
{
    // The area loading screen shows the story so far while the next area loads.
    CClientExoApp* app = App();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->SetScreenText(LoadingScreen, YDString(u"LoadingText"), text.GetText());
}

CCObject* Journal::Environment::GetPlayerObject()
{
    CClientExoApp* app = App();
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    return player ? player->GetPlayerObject() : nullptr;
}

CCObject* Journal::Environment::FindPlacedObject(ObjectId id)
{
    // Lookup reports success as 0 and hands the object back through its second argument, so both
    // the result and the pointer are tested.
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

// Objects that share a tag are numbered from 0 by n. Callers count n upwards until InvalidObjectId
// comes back, so without a module the enumeration ends at once.
ObjectId Journal::Environment::GetObjectByTag(const YDString& tag, int32_t n)
{
    CClientExoApp* app = App();
    CCModule* module = app ? app->GetModule() : nullptr;
    return module ? module->GetObjectByTag(tag, n) : InvalidObjectId;
}

PlotManager* Journal::Environment::GetPlotManager()
{
    CClientExoApp* app = App();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // The cast gives null when the party's manager is not a PlotManager, so callers have one null
    // case for a missing game, a missing party and an unsuitable manager.
    return party ? dynamic_cast<PlotManager*>(party->GetPlotManager()) : nullptr;
}

// The script events of the journal reach the module's event script through the AI master.
static void QueueJournalModuleEvent(std::unique_ptr<CScriptEvent> event)
{
    CClientExoApp* app = App();
    CCModule* module = app ? app->GetModule() : nullptr;
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // Without a module or an AI master the event is dropped, not kept for later.
    if (!module || !master)
        return;
    // The module is both creator and target of the event, so its own script receives it.
    event->SetCreator(module->GetId());
    event->SetTarget(module->GetId());
    master->QueueScriptEventNow(std::move(event), module->GetId(), module->GetId());
}

void Journal::Environment::PostQuestCompleted(const YDString& title)
{
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(QuestCompletedEvent);
    event->SetString(0, title);
    QueueJournalModuleEvent(std::move(event));
}

const C2DASource* Journal::Environment::GetRulesTable(int32_t table)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    return manager ? manager->GetTable(table) : nullptr;
}

bool Journal::Environment::HasPlayerParty()
{
    CClientExoApp* app = App();
    return app && app->GetPlayerParty();
}

ObjectId Journal::Environment::GetPlayerCreatureId()
{
    CClientExoApp* app = App();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

void Journal::Environment::AddCodexUberAlert(const YDString& resRef, const YDString& name)
{
    Notifications::Get().AddCodexUberAlert(resRef, name);
}

void Journal::Environment::SetCodexAlert(const YDString& resRef)
{
    Notifications::Get().SetCodexAlert(resRef, false);
}

void Journal::Environment::SendTelemetry(uint32_t group, uint32_t code, const YDString& text)
{
    InterfaceServices::Get().SendTelemetry(group, code, text);
}

void Journal::Environment::PostCodexUnlocked(const YDString& resRef, bool firstUnlock, uint32_t nameStrRef,
                                             uint32_t textStrRef)
{
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(CodexUnlockedEvent);
    // The slot numbers are a contract with the module's script: string 0 is the entry, int 0 the
    // first-unlock flag, int 1 the name reference and int 2 the text reference.
    event->SetString(0, resRef);
    event->SetInt(0, firstUnlock ? 1 : 0);
    // Script integers are signed, so a reference above 0x7FFFFFFF arrives negative with the same
    // bits; 0xFFFFFFFF becomes -1.
    event->SetInt(1, static_cast<int32_t>(nameStrRef));
    event->SetInt(2, static_cast<int32_t>(textStrRef));
    QueueJournalModuleEvent(std::move(event));
}

// --- construction -------------------------------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(Journal, SmartData::SmartObject)

void Journal::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<Journal, SetActiveQuestMessage>(&Journal::HandleMessage);
    Messages::RegisterMemberHandler<Journal, AcceptChantersQuestMessage>(&Journal::HandleMessage);
    Messages::RegisterMemberHandler<Journal, ClearChanterBoardMessage>(&Journal::HandleMessage);
    Messages::RegisterMemberHandler<Journal, MarkCodexAsReadMessage>(&Journal::HandleMessage);
    Messages::RegisterMemberHandler<Journal, MarkAllCodexAsReadMessage>(&Journal::HandleMessage);
}

Journal::Journal(Environment* environment) : m_environment(environment)
{
    // A caller may pass its own environment, which it keeps owning and must keep alive as long as
    // the journal. With null the journal creates one and owns it through m_ownEnvironment.
    if (!m_environment)
    {
        m_ownEnvironment = std::make_unique<Environment>();
        m_environment = m_ownEnvironment.get();
    }
    InitClass();
    m_activePlot.SetValue(nullptr);
    m_chanterBoard.SetValue(nullptr);
    m_codexUpdated.SetValue(false);
    m_storyText = TlkString();
    // The attributes are declared before the journal is registered as a root, so they exist by the
    // time anyone can reach it by name.
    DeclareAttributes();
    SmartData::TokenManager::GetInstance().RegisterRoot(JournalToken, this);
    BuildCodexGroups();
}

// Makes a shallow copy: the lists are copied, but their pointers still name the original's
// entries, groups and markers, and the environment pointer is shared too. m_ownsObjects is false
// so that the clone does not delete them. A clone must therefore not be used after the original is
// gone.
Journal::Journal(const Journal& other)
    : SmartData::SmartObject(other), m_environment(other.m_environment),
      m_ownsObjects(false), m_plotList(other.m_plotList), m_completedPlots(other.m_completedPlots),
      m_pendingEntries(other.m_pendingEntries), m_plotGroups(other.m_plotGroups), m_codexGroups(other.m_codexGroups),
      m_activePlot(other.m_activePlot), m_chanterBoard(other.m_chanterBoard), m_codexUpdated(other.m_codexUpdated),
      m_plotGiverIds(other.m_plotGiverIds), m_destinationMap(other.m_destinationMap), m_plotGivers(other.m_plotGivers),
      m_plotDestinations(other.m_plotDestinations), m_conversations(other.m_conversations),
      m_storyText(other.m_storyText), m_storyPlot(other.m_storyPlot)
{
    // The attributes are declared again so that the names lead to the clone's own members.
    DeclareAttributes();
}

Journal* Journal::Clone() const
{
    return new (std::nothrow) Journal(*this);
}

void Journal::DeclareAttributes()
{
    DeclareAttribute(u"PlotList", m_plotList);
    DeclareAttribute(u"CompletedPlots", m_completedPlots);
    DeclareAttribute(u"PlotGroups", m_plotGroups);
    DeclareAttribute(u"CodexGroups", m_codexGroups);
    DeclareAttribute(u"Conversations", m_conversations);
    DeclareAttribute(u"PlotGivers", m_plotGivers);
    DeclareAttribute(u"PlotDestinations", m_plotDestinations);
    DeclareAttribute(u"ActivePlot", m_activePlot);
    DeclareAttribute(u"ChanterBoard", m_chanterBoard);
    DeclareAttribute(u"CodexUpdated", m_codexUpdated);
}

Journal::~Journal()
{
    if (m_ownsObjects)
        DestroyOwned();
    // A clone never registered itself; the SmartObject base drops any root still naming this one.
    if (m_ownsObjects)
    {
        SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
        // A negative id means that no root names this journal, so there is nothing to remove.
        if (const int64_t id = tokens.FindRootId(this); id >= 0)
            tokens.RemoveRoot(static_cast<uint32_t>(id));
    }
}

// Deletes what the lists own and empties them without notifying anyone. An entry must be in just
// one of the open, completed and waiting lists, or it would be deleted twice here; the moves
// between lists keep to that.
void Journal::DestroyOwned()
{
    delete m_chanterBoard.Value();
    m_chanterBoard.MutableValue() = nullptr;
    for (CodexGroup* group : m_codexGroups.Value())
        delete group;
    m_codexGroups.MutableValue().Clear();
    for (ConversationRecord* record : m_conversations.Value())
        delete record;
    m_conversations.MutableValue().Clear();
    for (PlotTip* tip : m_plotDestinations.Value())
        delete tip;
    m_plotDestinations.MutableValue().Clear();
    for (JournalEntry* entry : m_completedPlots.Value())
        delete entry;
    m_completedPlots.MutableValue().Clear();
    for (JournalEntry* entry : m_plotList.Value())
        delete entry;
    m_plotList.MutableValue().Clear();
    for (JournalEntry* entry : m_pendingEntries)
        delete entry;
    m_pendingEntries.Clear();
    for (PlotGroup* group : m_plotGroups.Value())
        delete group;
    m_plotGroups.MutableValue().Clear();
    // The active quest points to an entry deleted above and the quest givers are world objects, so
    // these two are only cleared and not deleted.
    m_activePlot.MutableValue() = nullptr;
    m_plotGivers.MutableValue().Clear();
}

uint16_t Journal::GetGroupPriorityCounter()
{
    return g_groupPriorityCounter;
}

void Journal::SetGroupPriorityCounter(uint16_t value)
{
    g_groupPriorityCounter = value;
}

bool Journal::HandleMessage(const SetActiveQuestMessage& message)
{
    SetActivePlot(message.resRef);
    return true;
}

// --- lookups ------------------------------------------------------------------------------------

JournalEntry* Journal::FindListed(const YDString& resRef) const
{
    return FindByResRef(m_plotList.Value(), resRef);
}

JournalEntry* Journal::FindCompleted(const YDString& resRef) const
{
    return FindByResRef(m_completedPlots.Value(), resRef);
}

PlotGroup* Journal::FindPlotGroup(const YDString& resRef) const
{
    for (PlotGroup* group : m_plotGroups.Value())
    {
        if (group && group->resRef.Value().EqualsNoCase(resRef))
            return group;
    }
    return nullptr;
}

bool Journal::IsPlotListed(const YDString& resRef) const
{
    return FindListed(resRef) != nullptr;
}

bool Journal::IsPlotCompleted(const YDString& resRef) const
{
    return FindCompleted(resRef) != nullptr;
}

YDString Journal::GetActivePlotResRef() const
{
    const JournalEntry* active = m_activePlot.Value();
    return active ? active->resRef.Value() : YDString();
}

// Climbs from the quest through its parents and returns the first group found. If quest C has no
// group and its parent P is in group G, the answer for C is G. An unknown quest, or a parent that
// cannot be found, gives an empty string.
YDString Journal::GetQuestGroupOf(const YDString& resRef) const
{
    YDString current = resRef;
    YDString group;
    // A parent chain that loops ends after as many steps as there are entries.
    for (int32_t step = 0; step <= EntryCount(); ++step)
    {
        // Open quests are searched before completed ones, so a parent that has already been
        // completed can still supply the group.
        const JournalEntry* entry = FindListed(current);
        if (!entry)
            entry = FindCompleted(current);
        if (!entry)
            return YDString();
        group = entry->plotGroup.Value();
        if (!group.IsEmpty() || entry->parentPlot.Value().IsEmpty())
            return group;
        current = entry->parentPlot.Value();
    }
    return group;
}

// Climbs only through open quests, unlike GetQuestGroupOf. A quest whose parent is no longer open
// counts as its own root. The step limit ends a chain of parents that loops. Null gives null.
JournalEntry* Journal::RootOf(JournalEntry* entry) const
{
    JournalEntry* root = entry;
    for (int32_t step = 0; root && step < EntryCount(); ++step)
    {
        JournalEntry* parent = FindListed(root->parentPlot.Value());
        if (!parent)
            break;
        root = parent;
    }
    return root;
}

// The index counts the givers that the last UpdatePlotGivers let through, not the registered ids.
// An index out of range gives InvalidObjectId.
ObjectId Journal::GetPlotGiver(int32_t i) const
{
    const CCObject* object = m_plotGivers.Value().IsValidIndex(i) ? m_plotGivers.Value()[i] : nullptr;
    return object ? object->GetId() : InvalidObjectId;
}

ObjectId Journal::GetPlotDestination(int32_t i) const
{
    const PlotTip* tip = m_plotDestinations.Value().IsValidIndex(i) ? m_plotDestinations.Value()[i] : nullptr;
    return tip ? static_cast<ObjectId>(tip->object.Value()) : InvalidObjectId;
}

// --- quest entries ------------------------------------------------------------------------------

void Journal::UpdatePlotEntry(const YDString& resRef, const TlkString& name, const TlkString& description,
                              const YDString& parentPlot, const YDString& areaTag, const YDString& offerId,
                              const YDString& plotGroup, bool completed, bool updated)
{
    // Quests are recognised by name here, not by resRef. A completed quest of the same name blocks
    // the update, so a finished quest is not opened again.
    for (const JournalEntry* done : m_completedPlots.Value())
    {
        if (done && done->name.Value() == name)
            return;
    }
    for (JournalEntry* open : m_plotList.Value())
    {
        if (open && open->name.Value() == name)
        {
            // For a quest that is already open, only the description changes and the news mark is
            // set. The other arguments, including completed and updated, are ignored in this case.
            open->description.SetValue(description);
            open->updated.SetValue(true);
            m_plotList.NotifyChanged();
            return;
        }
    }
    JournalEntry* entry = NewEntry(resRef, name, description);
    if (!entry)
        return;
    entry->areaTag.SetValue(areaTag);
    entry->plotGroup.SetValue(plotGroup);
    entry->completed.SetValue(completed);
    entry->updated.SetValue(updated);
    entry->offerId.SetValue(offerId);
    if (!parentPlot.IsEmpty())
    {
        // parentPlot may name a group or another quest. A group's name moves into plotGroup,
        // replacing the value passed in, and parentPlot stays empty, which makes the quest a root
        // that CompletePlot can move. Any other name is kept as the parent, even if that quest is
        // not in the journal.
        if (PlotGroup* group = FindPlotGroup(parentPlot))
        {
            entry->plotGroup.SetValue(parentPlot);
            // A group gets its number when its first quest arrives and keeps it afterwards. With
            // the counter at 4, a new group gets 5, and a second quest in that group leaves both
            // values alone.
            if (group->priority.Value() == PlotGroup::NoPriority)
            {
                ++g_groupPriorityCounter;
                group->priority.SetValue(g_groupPriorityCounter);
            }
        }
        else
        {
            entry->parentPlot.SetValue(parentPlot);
        }
    }
    // The entry has to be in the list before the next steps: SetActivePlot searches the open
    // quests by resRef and would find nothing otherwise.
    m_plotList.MutableValue().Add(entry);
    // The first quest to arrive while none is active becomes the active one.
    if (!m_activePlot.Value())
        SetActivePlot(resRef);
    AdoptPendingChildren(resRef);
    m_plotList.NotifyChanged();
}

// Moves waiting quests whose parent has just been opened into the open list. This recurses through
// UpdatePlotEntry, so a grandchild waiting for the child follows in the same call. Each step takes
// one entry off the waiting list, which is what ends the recursion.
void Journal::AdoptPendingChildren(const YDString& resRef)
{
    int32_t i = 0;
    while (i < m_pendingEntries.Size())
    {
        JournalEntry* waiting = m_pendingEntries[i];
        if (!waiting || !waiting->parentPlot.Value().EqualsNoCase(resRef))
        {
            ++i;
            continue;
        }
        // Out of the waiting list before it joins: the adoption below may meet it again (an entry
        // that names itself, or two that name each other), and must not adopt it twice.
        RemoveAt(m_pendingEntries, i);
        // UpdatePlotEntry builds a new entry from these values, so the waiting one is deleted at
        // the end of this pass. It must live through the call, because the arguments come from its
        // fields.
        const std::unique_ptr<JournalEntry> adopted(waiting);
        // An adopted quest starts not completed and marked as news, and its own plotGroup is not
        // passed on. GetQuestGroupOf can still find a group through the parent.
        UpdatePlotEntry(adopted->resRef.Value(), adopted->name.Value(), adopted->description.Value(),
                        adopted->parentPlot.Value(), adopted->areaTag.Value(), adopted->offerId.Value(), YDString(),
                        false, true);
        // The nested adoption may have removed entries below i as well: start over from the top.
        i = 0;
    }
}

// Stores a quest until its parent opens. Nothing is checked or shown here: the entry stays out of
// the open list, and duplicates and an already open parent are accepted. Only a later
// UpdatePlotEntry for the parent triggers the adoption.
void Journal::AddPendingEntry(const YDString& resRef, const TlkString& name, const TlkString& description,
                              const YDString& parentPlot, const YDString& areaTag, const YDString& offerId)
{
    JournalEntry* entry = NewEntry(resRef, name, description);
    if (!entry)
        return;
    entry->parentPlot.SetValue(parentPlot);
    entry->areaTag.SetValue(areaTag);
    entry->offerId.SetValue(offerId);
    m_pendingEntries.Add(entry);
}

void Journal::CompletePlot(const YDString& resRef, bool postEvent)
{
    JournalEntry* entry = FindListed(resRef);
    if (!entry)
        return;
    entry->completed.MutableValue() = true;
    entry->completed.NotifyChanged();
    // A sub-quest is only marked as completed and stays in the open list under its parent. It
    // moves later, when the root quest is completed.
    if (!entry->parentPlot.Value().IsEmpty())
        return;

    // The whole family is collected before anything moves, because RootOf searches the open list.
    // With root R and child C, moving R first would make C its own root, and C would be left
    // behind.
    std::vector<JournalEntry*> family;
    for (JournalEntry* candidate : m_plotList.Value())
    {
        JournalEntry* root = RootOf(candidate);
        // A pointer is taken once only. A second copy would put the entry into the completed list
        // twice, and DestroyOwned would then delete it twice.
        if (root && root->resRef.Value().EqualsNoCase(resRef) &&
            std::find(family.begin(), family.end(), candidate) == family.end())
            family.push_back(candidate);
    }
    for (JournalEntry* member : family)
    {
        // Completed quests show no news, so the mark goes. The completed flag of a child is left
        // as it was, even though it moves together with its root.
        member->updated.MutableValue() = false;
        member->updated.NotifyChanged();
        RemoveAt(m_plotList.MutableValue(), IndexOf(m_plotList.Value(), member));
        m_plotList.NotifyChanged();
        // Ownership passes from the open list to the completed one. The entry itself stays at the
        // same address, so pointers to it remain valid.
        m_completedPlots.MutableValue().Add(member);
        m_completedPlots.NotifyChanged();
    }
    if (m_activePlot.Value() == entry)
        SetActivePlot(YDString());
    // Posted after the lists and the active quest are up to date. The entry still exists, now in
    // the completed list, so its name can be read.
    if (postEvent)
        m_environment->PostQuestCompleted(entry->name.Value().GetText());
}

void Journal::CloseQuestGroup(const YDString& groupResRef, bool postEvent)
{
    // Works on a copy because CompletePlot changes the open list during the loop. The copied
    // pointers stay valid, as completing a quest moves its entry and does not delete it.
    const YDBase::YDDynArray<JournalEntry*> snapshot = m_plotList.Value();
    for (JournalEntry* entry : snapshot)
    {
        // An earlier completion of this call may have moved the entry out of the open quests.
        if (IndexOf(m_plotList.Value(), entry) < 0)
            continue;
        // Only a quest's own group is compared. A child without a group of its own is not matched
        // here, but it moves along when its root is completed.
        if (entry->plotGroup.Value() == groupResRef)
            CompletePlot(entry->resRef.Value(), postEvent);
    }
}

// Takes the first match from each of the three lists, so one call can remove up to three entries.
// Children of the removed quest stay where they are. Returns whether anything was found.
bool Journal::RemoveQuest(const YDString& resRef)
{
    std::vector<JournalEntry*> removed;
    for (YDBase::YDDynArray<JournalEntry*>* list :
         {&m_plotList.MutableValue(), &m_completedPlots.MutableValue(), &m_pendingEntries})
    {
        if (JournalEntry* entry = FindByResRef(*list, resRef))
        {
            RemoveAt(*list, IndexOf(*list, entry));
            removed.push_back(entry);
        }
    }
    // Entries are deleted only after all lists have been searched, so a resRef that refers to an
    // entry's own string stays readable throughout the search.
    for (JournalEntry* entry : removed)
    {
        // The active quest must not outlive its entry.
        if (m_activePlot.Value() == entry)
        {
            m_activePlot.MutableValue() = nullptr;
            m_activePlot.NotifyChanged();
        }
        delete entry;
    }
    return !removed.empty();
}

PlotGroup* Journal::AddPlotGroup(const YDString& resRef, const TlkString& name)
{
    if (PlotGroup* existing = FindPlotGroup(resRef))
    {
        // An existing group only gets the new name and keeps its priority and folding. This lets a
        // group restored from a save, which has no name stored, receive its name later.
        existing->name.SetValue(name);
        return existing;
    }
    auto* group = new (std::nothrow) PlotGroup();
    if (!group)
        return nullptr;
    group->resRef.SetValue(resRef);
    group->name.SetValue(name);
    m_plotGroups.MutableValue().Add(group);
    m_plotGroups.NotifyChanged();
    return group;
}

// Only open quests can be active; an empty or unknown resRef leaves none active. The pointer is
// set before the markers are rebuilt, because UpdatePlotDestinations reads it to decide which of
// them belong to the active quest. Listeners to the active quest are told last, when the markers
// already match.
void Journal::SetActivePlot(const YDString& resRef)
{
    m_activePlot.MutableValue() = nullptr;
    if (!resRef.IsEmpty())
        m_activePlot.MutableValue() = FindListed(resRef);
    UpdatePlotDestinations();
    m_activePlot.NotifyChanged();
}

// --- markers ------------------------------------------------------------------------------------

void Journal::AddPlotGiver(ObjectId id)
{
    // An id is kept once, however often the same giver is added.
    if (std::find(m_plotGiverIds.begin(), m_plotGiverIds.end(), id) == m_plotGiverIds.end())
        m_plotGiverIds.push_back(id);
    UpdatePlotGivers();
}

void Journal::RemovePlotGiver(ObjectId id)
{
    m_plotGiverIds.erase(std::remove(m_plotGiverIds.begin(), m_plotGiverIds.end(), id), m_plotGiverIds.end());
    UpdatePlotGivers();
}

// Rebuilds the visible givers from the registered ids. Givers that are not placed, not active or
// in another area are skipped, but their ids stay and count again at the next rebuild. With plot
// assist off, or without a player object, the list becomes empty.
void Journal::UpdatePlotGivers()
{
    // These are borrowed world objects, so clearing the list deletes nothing.
    m_plotGivers.MutableValue().Clear();
    CCObject* player = m_environment->IsPlotAssistOn() ? m_environment->GetPlayerObject() : nullptr;
    if (player)
    {
        for (const ObjectId id : m_plotGiverIds)
        {
            CCObject* object = m_environment->FindPlacedObject(id);
            if (object && object->GetAreaId() == player->GetAreaId() && object->IsActive())
                m_plotGivers.MutableValue().Add(object);
        }
    }
    m_plotGivers.NotifyChanged();
}

void Journal::AddPlotDestination(const YDString& tag, const YDString& plotGuid, bool refresh)
{
    if (tag.IsEmpty())
        return;
    // One tag can serve several plots, so the guids collect in a list. A guid added twice is
    // stored twice, and one removal drops both copies.
    m_destinationMap[tag].push_back(plotGuid);
    if (refresh)
        UpdatePlotDestinations();
}

void Journal::RemovePlotDestination(const YDString& tag, const YDString& plotGuid)
{
    if (const auto found = m_destinationMap.find(tag); found != m_destinationMap.end())
    {
        std::vector<YDString>& guids = found->second;
        guids.erase(std::remove(guids.begin(), guids.end(), plotGuid), guids.end());
        // The tag stays a destination as long as another plot still uses it. Only when the last
        // guid goes are the tag and the flags on its objects removed.
        if (guids.empty())
        {
            m_destinationMap.erase(found);
            for (int32_t n = 0;; ++n)
            {
                const ObjectId id = m_environment->GetObjectByTag(tag, n);
                if (id == InvalidObjectId)
                    break;
                // The flag has to be taken off here, because UpdatePlotDestinations only ever sets
                // it and no longer visits a tag that has left the map.
                if (CCObject* object = m_environment->FindPlacedObject(id))
                    object->SetPlotDestination(false);
            }
        }
    }
    UpdatePlotDestinations();
}

void Journal::UpdatePlotDestinations()
{
    // The markers are rewritten in place, the list grown or cut to the new count: a rebuild runs
    // whenever a destination changes, and most rebuilds give the markers they had.
    YDBase::YDDynArray<PlotTip*>& tips = m_plotDestinations.MutableValue();
    // Counts the markers written in this pass. Slots below it are current, and those from it
    // upwards are left over from the previous pass.
    int32_t used = 0;
    // Writes the next marker, reusing an old object if there is one and adding a new one
    // otherwise. If memory runs out, the marker is left out and the count does not move.
    const auto place = [&](const YDString& tooltip, ObjectId id, bool isActive) {
        if (used < tips.Size())
        {
            PlotTip& tip = *tips[used];
            tip.object.SetValue(static_cast<uint32_t>(id));
            tip.tooltip.SetValue(tooltip);
            tip.activeQuest.SetValue(isActive);
            ++used;
        }
        else if (auto* tip = new (std::nothrow) PlotTip(tooltip, id, isActive))
        {
            tips.Add(tip);
            ++used;
        }
    };
    // With plot assist off, without a player object or without a plot manager nothing is placed,
    // so the trimming at the end deletes all markers.
    CCObject* player = m_environment->IsPlotAssistOn() ? m_environment->GetPlayerObject() : nullptr;
    PlotManager* plots = player ? m_environment->GetPlotManager() : nullptr;
    if (plots)
    {
        const YDString activeResRef = GetActivePlotResRef();
        for (const auto& [tag, guids] : m_destinationMap)
        {
            YDString tooltip;
            bool isActive = false;
            // Chooses the tooltip of the tag. The first guid's root plot gives the default name,
            // and a guid whose root is the active quest replaces it and ends the search. With
            // guids A and B and the root of B active, the tooltip goes from A's root name to B's
            // and the marker counts as active.
            for (size_t i = 0; i < guids.size(); ++i)
            {
                const YDString rootResRef = plots->GetRootPlotResRef(guids[i]);
                if (i == 0)
                    tooltip = plots->GetRootPlotName(guids[0]).GetText();
                if (rootResRef == activeResRef)
                {
                    tooltip = plots->GetRootPlotName(guids[i]).GetText();
                    isActive = true;
                    break;
                }
            }
            for (int32_t n = 0;; ++n)
            {
                const ObjectId id = m_environment->GetObjectByTag(tag, n);
                if (id == InvalidObjectId)
                    break;
                CCObject* object = m_environment->FindPlacedObject(id);
                // An id without a placed object is skipped, not taken as the end, so further
                // objects with the same tag are still reached.
                if (!object)
                    continue;
                // The flag is set on each object found with the tag, even an inactive one or one
                // in another area. Only active objects in the player's area also get a marker.
                object->SetPlotDestination(true);
                if (object->IsActive() && object->GetAreaId() == player->GetAreaId())
                    place(tooltip, id, isActive);
            }
        }
    }
    // Removes the surplus from the end. If the last pass left five markers and this one wrote
    // three, the last two are deleted.
    while (tips.Size() > used)
    {
        delete tips.Back();
        tips.PopBack();
    }
    m_plotDestinations.NotifyChanged();
}

// --- save ---------------------------------------------------------------------------------------

int32_t Journal::DeclareSaveStructs(GFF4Document& document)
{
    // Inner structs are added to the document before the structs that hold lists of them, because
    // a list field names its element type by the index that AddStructDefinition returned. The
    // fields have to match what SaveToGff writes.
    GFF4StructDefinition quest(QuestStruct);
    quest.AddField(ResRefLabel, GFF4::String);
    quest.AddField(NameLabel, GFF4::TalkString);
    quest.AddField(DescriptionLabel, GFF4::TalkString);
    quest.AddField(ParentLabel, GFF4::String);
    quest.AddField(AreaTagLabel, GFF4::String);
    quest.AddField(CompletedLabel, GFF4::UInt8);
    quest.AddField(PlotGroupLabel, GFF4::String);
    quest.AddField(UpdatedLabel, GFF4::UInt8);
    quest.AddField(OfferIdLabel, GFF4::String);
    const int32_t questIndex = document.AddStructDefinition(quest);

    GFF4StructDefinition destination(DestinationStruct);
    destination.AddField(TagLabel, GFF4::String);
    destination.AddField(GuidsLabel, GFF4::ListFlag | GFF4::String);
    const int32_t destinationIndex = document.AddStructDefinition(destination);

    GFF4StructDefinition line(LineStruct);
    line.AddField(SpeakerLabel, GFF4::UInt32);
    line.AddField(LineLabel, GFF4::UInt32);
    line.AddField(PlayerLineLabel, GFF4::UInt8);
    const int32_t lineIndex = document.AddStructDefinition(line);
    // The indices are checked before they are packed into a field type; a negative one would turn
    // on the flag bits as well.
    if (questIndex < 0 || destinationIndex < 0 || lineIndex < 0)
        return -1;

    GFF4StructDefinition conversation(ConversationStruct);
    conversation.AddField(LinesLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(lineIndex));
    const int32_t conversationIndex = document.AddStructDefinition(conversation);

    GFF4StructDefinition group(GroupStruct);
    group.AddField(GroupResRefLabel, GFF4::String);
    group.AddField(ExpandedCurrentLabel, GFF4::UInt8);
    group.AddField(ExpandedCompletedLabel, GFF4::UInt8);
    group.AddField(PriorityLabel, GFF4::UInt16);
    const int32_t groupIndex = document.AddStructDefinition(group);
    if (conversationIndex < 0 || groupIndex < 0)
        return -1;

    // Builds the type of a list-of-structs field: the flags mark it as a list of structs, and the
    // index says which definition the elements have.
    const auto listOf = [](int32_t index) { return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index); };
    GFF4StructDefinition journal(JournalStruct);
    journal.AddField(OpenQuestsLabel, listOf(questIndex));
    journal.AddField(CompletedQuestsLabel, listOf(questIndex));
    journal.AddField(PendingQuestsLabel, listOf(questIndex));
    journal.AddField(DestinationsLabel, listOf(destinationIndex));
    journal.AddField(ConversationsLabel, listOf(conversationIndex));
    journal.AddField(StoryTextLabel, GFF4::TalkString);
    journal.AddField(ActiveQuestLabel, GFF4::String);
    journal.AddField(GroupsLabel, listOf(groupIndex));
    // The caller gets the index of the outermost struct, which refers to all the others. A
    // negative value means failure, as in the early returns.
    return document.AddStructDefinition(journal);
}

void Journal::SaveToGff(GFF4Struct& jrnl)
{
    if (jrnl.IsEmpty())
        return;
    // Only the open list is written with offers and news marks. The order within each list is
    // kept, and loading replays it.
    WriteQuestList(jrnl, OpenQuestsLabel, m_plotList.Value(), true);
    WriteQuestList(jrnl, CompletedQuestsLabel, m_completedPlots.Value(), false);
    WriteQuestList(jrnl, PendingQuestsLabel, m_pendingEntries, false);

    if (GFF4List destinations = jrnl.GetList(DestinationsLabel);
        !destinations.IsEmpty() && destinations.Resize(static_cast<uint32_t>(m_destinationMap.size())))
    {
        uint32_t i = 0;
        for (const auto& [tag, guids] : m_destinationMap)
        {
            GFF4Struct element = destinations.GetStructElement(i++);
            element.SetStringField(TagLabel, tag);
            const GFF4List list = ScriptDataGff4::ValueList(element, GuidsLabel, GFF4::String);
            // The guid list has its own size and must be resized before its values are set. If
            // that fails, the tag is still saved, without guids.
            if (ScriptDataGff4::ResizeValues(list, static_cast<uint32_t>(guids.size())))
            {
                for (size_t g = 0; g < guids.size(); ++g)
                    ScriptDataGff4::SetStringAt(list, static_cast<uint32_t>(g), guids[g]);
            }
        }
    }
    const YDBase::YDDynArray<ConversationRecord*>& records = m_conversations.Value();
    if (GFF4List conversations = jrnl.GetList(ConversationsLabel);
        !conversations.IsEmpty() && conversations.Resize(static_cast<uint32_t>(records.Size())))
    {
        for (int32_t i = 0; i < records.Size(); ++i)
        {
            const YDBase::YDDynArray<ConversationLine*>& lines = records[i]->conversationLines.Value();
            GFF4List saved = conversations.GetStructElement(static_cast<uint32_t>(i)).GetList(LinesLabel);
            // A record whose lines cannot be stored stays in the save without lines, and loading
            // skips such records.
            if (saved.IsEmpty() || !saved.Resize(static_cast<uint32_t>(lines.Size())))
                continue;
            for (int32_t l = 0; l < lines.Size(); ++l)
            {
                GFF4Struct element = saved.GetStructElement(static_cast<uint32_t>(l));
                element.SetUInt32Field(SpeakerLabel, lines[l]->speaker.Value());
                element.SetUInt32Field(LineLabel, lines[l]->line.Value());
                element.SetByteField(PlayerLineLabel, lines[l]->player.Value() ? 1 : 0);
            }
        }
    }

    if (GFF4List groups = jrnl.GetList(GroupsLabel);
        !groups.IsEmpty() && groups.Resize(static_cast<uint32_t>(m_plotGroups.Value().Size())))
    {
        for (int32_t i = 0; i < m_plotGroups.Value().Size(); ++i)
        {
            const PlotGroup& group = *m_plotGroups.Value()[i];
            GFF4Struct element = groups.GetStructElement(static_cast<uint32_t>(i));
            // The group's name is not saved; loading creates the group with a default name.
            element.SetStringField(GroupResRefLabel, group.resRef.Value());
            element.SetByteField(ExpandedCurrentLabel, group.expandedInCurrentQuests.Value() ? 1 : 0);
            element.SetByteField(ExpandedCompletedLabel, group.expandedInCompletedQuests.Value() ? 1 : 0);
            element.SetUInt16Field(PriorityLabel, group.priority.Value());
        }
    }
    jrnl.SetTalkStringField(StoryTextLabel, m_storyText);
    // The active quest is saved by resRef, as a pointer means nothing in a later session. Loading
    // looks it up again among the open quests.
    jrnl.SetStringField(ActiveQuestLabel, GetActivePlotResRef());
}

// Replays the save in a fixed order: groups, open, completed and waiting quests, destinations,
// conversations, then the active quest. The quest lists are not cleared first, so the saved quests
// are merged into what the journal holds.
void Journal::LoadFromGff(const GFF4Struct& jrnl)
{
    if (jrnl.IsEmpty())
        return;
    if (jrnl.HasField(GroupsLabel))
    {
        // The counter starts afresh and is worked out again from the saved groups. A save without
        // the group field leaves both the groups and the counter alone.
        g_groupPriorityCounter = PlotGroup::NoPriority;
        const GFF4List groups = jrnl.GetList(GroupsLabel);
        const uint32_t count = groups.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4Struct element = groups.GetStructElement(i);
            PlotGroup* group = AddPlotGroup(element.ReadStringField(GroupResRefLabel, YDString()), TlkString());
            if (!group)
                continue;
            group->priority.SetValue(element.GetUInt16Field(PriorityLabel, 0));
            // A missing folding field reads as folded, whereas a newly created group starts
            // unfolded.
            group->expandedInCurrentQuests.SetValue(element.GetByteField(ExpandedCurrentLabel, 0) != 0);
            group->expandedInCompletedQuests.SetValue(element.GetByteField(ExpandedCompletedLabel, 0) != 0);
            const uint16_t priority = group->priority.Value();
            // Brings the counter up to the highest saved priority, so that new groups continue
            // after it. For saved priorities 3, none and 5 it goes to 3, stays there, then goes to
            // 5, and the next new group gets 6.
            if (g_groupPriorityCounter == PlotGroup::NoPriority ||
                (priority != PlotGroup::NoPriority && priority > g_groupPriorityCounter))
                g_groupPriorityCounter = priority;
        }
    }
    {
        const GFF4List open = jrnl.GetList(OpenQuestsLabel);
        const uint32_t count = open.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SavedQuest q = ReadQuest(open.GetStructElement(i));
            // Groups are already loaded, so a parent that names a group is recognised as one. The
            // first quest loaded may become active for the moment; the saved choice replaces it at
            // the end.
            UpdatePlotEntry(q.resRef, q.name, q.description, q.parent, q.areaTag, q.offerId, q.plotGroup, q.completed,
                            q.updated);
        }
    }
    {
        const GFF4List done = jrnl.GetList(CompletedQuestsLabel);
        const uint32_t count = done.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SavedQuest q = ReadQuest(done.GetStructElement(i));
            UpdatePlotEntry(q.resRef, q.name, q.description, q.parent, q.areaTag, q.offerId, q.plotGroup, q.completed,
                            true);
            // CompletePlot finds quests only in the open list, so a completed quest is first added
            // there and then completed. Passing false keeps the load from posting the completion
            // event to the module's script again.
            CompletePlot(q.resRef, false);
        }
    }
    {
        // Waiting quests are restored after the two loops that call UpdatePlotEntry. If they were
        // present earlier, loading a parent would adopt them at once and mark them as news.
        const GFF4List waiting = jrnl.GetList(PendingQuestsLabel);
        const uint32_t count = waiting.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SavedQuest q = ReadQuest(waiting.GetStructElement(i));
            AddPendingEntry(q.resRef, q.name, q.description, q.parent, q.areaTag, q.offerId);
        }
    }
    {
        const GFF4List destinations = jrnl.GetList(DestinationsLabel);
        const uint32_t count = destinations.GetCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4Struct element = destinations.GetStructElement(i);
            const YDString tag = element.ReadStringField(TagLabel, YDString());
            const GFF4List guids = ScriptDataGff4::ValueList(element, GuidsLabel, GFF4::String);
            const uint32_t guidCount = ScriptDataGff4::ValueCount(guids);
            // The markers are not refreshed for each guid; the SetActivePlot call at the end
            // rebuilds them once for all destinations.
            for (uint32_t g = 0; g < guidCount; ++g)
                AddPlotDestination(tag, ScriptDataGff4::StringAt(guids, g), false);
        }
    }
    {
        // Saved newest first: restoring from the last puts the newest in front again.
        const GFF4List conversations = jrnl.GetList(ConversationsLabel);
        // Counts an unsigned index down by testing before the decrement. With two records the body
        // sees 1 and then 0, and a count of 0 skips the loop.
        for (uint32_t i = conversations.GetCount(); i-- > 0;)
        {
            const GFF4List lines = conversations.GetStructElement(i).GetList(LinesLabel);
            const uint32_t lineCount = lines.GetCount();
            if (lineCount == 0)
                continue;
            BeginConversationRecord();
            for (uint32_t l = 0; l < lineCount; ++l)
            {
                const GFF4Struct line = lines.GetStructElement(l);
                const uint32_t said = line.GetUInt32Field(LineLabel, 0);
                // A player line is restored from its text reference alone; the saved speaker is
                // read only for lines spoken by others.
                if (line.GetByteField(PlayerLineLabel, 0) != 0)
                    AddPlayerConversationLine(said);
                else
                    AddConversationLine(line.GetUInt32Field(SpeakerLabel, 0), said);
            }
        }
    }
    m_storyText = jrnl.GetTalkStringField(StoryTextLabel, TlkString());
    // Comes after the quests and destinations because it needs both: the resRef is looked up among
    // the open quests, and the markers are rebuilt from the destination map. A quest that is not
    // open leaves none active.
    SetActivePlot(jrnl.ReadStringField(ActiveQuestLabel, YDString()));
    m_environment->ShowLoadingText(m_storyText);
}

// --- the module's factory -----------------------------------------------------------------------

void RegisterJournalFactory()
{
    // Gives the module two entry points: one creates a journal that the caller owns, the other
    // declares the save layout. The declaration uses no journal state, so it can run before a
    // journal exists.
    Client::ModuleJournalFactory factory;
    factory.create = []() -> std::unique_ptr<Client::IModuleJournal> { return std::make_unique<Journal>(); };
    factory.declareSaveStructs = &Journal::DeclareSaveStructs;
    Client::SetModuleJournalFactory(factory);
}
