/*
 * Keeps the plots of all loaded plot files, indexed by GUID and by name, with four words of flag
 * bits each, and turns a flag change into script runs, journal and codex entries, alerts and
 * tutorials. Loading adds records file by file and ends with FinishLoading; later changes come
 * through SetPlotFlag, while LoadState writes saved words straight into the records. Journal,
 * scripts, alerts and rule tables are reached through the environment object. A script may call
 * back into the manager and add records, so a record is looked up again by its GUID after one has
 * run.
 */
#include "story/plot/PlotManager.h"

#include "base/app/services/AppServices.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/CRules.h"
#include "script/data/CScriptEvent.h"
#include "script/data/Gff4Values.h"
#include "script/vm/CVirtualMachine.h"
#include "client/module/CCModule.h"
#include "story/guidance/TutorialControl.h"
#include "story/journal/Journal.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <new>

namespace
{
using YDBase::YDString;

// The resource priority of plot files.
constexpr uint32_t PlotPriority = 3;

// SetOneFlag passes the answer on with a codex update, and RunJournalRoute needs it for the large
// alert of a newly listed quest; the ordinary quest alert there does not depend on it.
bool IsAlertingKind(int32_t alertKind)
{
    return alertKind == 0 || alertKind == 1;
}
}

// --- the running game's answers ----------------------------------------------------------------

Journal* PlotManager::Environment::GetJournal()
{
    // Null while there is no client app; the manager then still keeps its flags and skips the
    // journal work.
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetJournal() : nullptr;
}

// Runs the plot's script on the player's creature and turns its return value into a yes or no. The
// answer is true whenever there is no value to read: no party, no player, no machine, a script
// that did not run or one that returned nothing. GetPlotFlag passes this on for computed flags, so
// such a flag reads as set when its script gives no answer.
bool PlotManager::Environment::RunPlotScript(const ScriptCall& call)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const ObjectId playerId = app && app->GetPlayerParty() ? app->GetPlayerCreatureId() : InvalidObjectId;
    CGameObject* object = nullptr;
    if (playerId == InvalidObjectId || ObjectRegistry::Lookup(playerId, object) != 0 || !object)
        return true;
    CCObject* player = object->AsCCObject();
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!player || !machine)
        return true;
    CScriptEvent event;
    event.SetEventType(call.eventType);
    event.SetCreator(playerId);
    event.SetString(0, call.guid);
    event.SetString(1, call.name);
    event.SetInt(1, call.flag);
    event.SetInt(2, call.value);
    event.SetInt(3, call.oldValue);
    // 1 for a flag at or above StoredFlagCount: it has no bit in the record, and the script itself
    // has to answer for it.
    event.SetInt(4, call.flag >= StoredFlagCount ? 1 : 0);
    event.SetInt(5, call.type);
    event.SetObjectId(0, call.objectId);
    // A script that did not run leaves the machine's last result from another script.
    const bool ran = player->RunScriptWithEvent(&event, call.script) == 1;
    int32_t type = 0, value = 0;
    if (ran && machine->GetReturnValue(type, value) == 1)
        return value != 0;
    return true;
}

bool PlotManager::Environment::ShowTutorials()
{
    return Ydrin::GetOptions().GetBool(u"ShowTutorials");
}

void PlotManager::Environment::AddTutorial(const YDString& plot, int32_t flag)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    // A module whose tutorial control is of another class gives null from the cast, and the
    // tutorial is dropped.
    if (auto* tutorials = module ? dynamic_cast<TutorialControl*>(module->GetTutorialControl()) : nullptr)
        tutorials->AddTutorial(plot, flag);
}

void PlotManager::Environment::AddQuestUberAlert(const YDString& plot, const YDString& title, int32_t alertKind)
{
    Notifications::Get().AddQuestUberAlert(plot, title, alertKind);
}

void PlotManager::Environment::SetQuestAlert(const YDString& plot, const YDString& title, bool completed,
                                                 bool wasUber)
{
    Notifications::Get().SetQuestAlert(plot, title, completed, wasUber);
}

bool PlotManager::Environment::GetTableInt(int32_t table, int32_t rowId, uint32_t columnHash, int32_t& out)
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DAInt(table, rowId, columnHash, out);
}

// Scans the table row by row, because a match needs two columns, plot name and flag, and not a row
// id. Without rules, manager or table nothing is an exception, so a plot of CodexOrQuestType then
// takes the journal route for each flag.
bool PlotManager::Environment::IsCodexException(const YDString& plot, int32_t flag)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(CodexExceptionTable) : nullptr;
    if (!table)
        return false;
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        YDString name;
        int32_t index = 0;
        if (table->GetStringAtRow(row, ExceptionPlotColumn, name) && table->GetIntAtRow(row, ExceptionFlagColumn, index) &&
            name == plot && index == flag)
            return true;
    }
    return false;
}

// --- loading ------------------------------------------------------------------------------------

PlotManager::PlotManager(Environment* environment) : m_environment(environment)
{
    // An environment passed in is borrowed and has to outlive the manager; for null the manager
    // makes the running game's one and owns it.
    if (!m_environment)
    {
        m_ownEnvironment = std::make_unique<Environment>();
        m_environment = m_ownEnvironment.get();
    }
}

PlotManager::~PlotManager()
{
    // The order runs from user to used: the indexes hold positions among the records, and the
    // records hold views into the bytes of the files.
    m_byGuid.Clear();
    m_byName.Clear();
    m_records.clear();
    m_files.clear();
}

// Waits for each plot file in turn and keeps its handle, since the records read the bytes in
// place. A file that fails is logged and skipped while the others still load, so the result is
// true even then.
bool PlotManager::LoadAllPlots()
{
    YDResMan::ResourceManager::NameList names;
    YDResMan::ResourceManager::Instance().ListResources(names, YDString(), YDString(u"PLO"), 0, YDString());
    for (int32_t i = 0; i < names.Size(); ++i)
    {
        YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(names[i], PlotPriority);
        if (handle.IsEmpty() || !handle.GetData() || handle.GetSize() == 0)
        {
            QM_LOG(Warning, u"Plots: the plot file \"%ls\" did not load; skipped", names[i].c_str());
            continue;
        }
        // Plot files are read in place, where a cut or damaged one would answer defaults for the
        // flags it lost: one whose structure does not hold together is left out whole.
        if (!GFF4Document().Load(handle.GetData(), handle.GetSize()))
        {
            QM_LOG(Error, u"Plots: the plot file \"%ls\" is cut or damaged; skipped", names[i].c_str());
            continue;
        }
        HeldFile file;
        file.name = names[i];
        file.handle = std::move(handle);
        m_files.push_back(std::move(file));
        // The file is stored first because IndexFile takes its position in m_files, which each
        // record keeps as its resourceIndex.
        IndexFile(static_cast<int32_t>(m_files.size()) - 1);
    }
    FinishLoading();
    return true;
}

// Takes over the bytes of a plot file that is already in memory; empty bytes are ignored.
// FinishLoading is left to the caller, so that several files can be added before it.
void PlotManager::AddPlotFile(const YDString& resourceName, std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return;
    HeldFile file;
    file.name = resourceName;
    file.bytes = std::move(bytes);
    m_files.push_back(std::move(file));
    IndexFile(static_cast<int32_t>(m_files.size()) - 1);
}

void PlotManager::FinishLoading()
{
    if (Journal* journal = m_environment->GetJournal())
    {
        // The group with the empty name is for plots without a parent, for which RunJournalRoute
        // passes an empty parent. It is added after the groups that the files define, and the
        // codex is sorted once, when its entries are all in.
        journal->AddPlotGroup(YDString(), TlkString(Journal::UngroupedTitleStringId));
        journal->SortCodex();
    }
}

// Makes a record of each plot entry in the file and tells the journal about codex plots and
// groups. The GUID identifies a plot: a new one appends a record, a repeated one replaces the
// record in place or is skipped. Records thus keep their positions, which both indexes rely on.
void PlotManager::IndexFile(int32_t fileIndex)
{
    const HeldFile& file = m_files[static_cast<size_t>(fileIndex)];
    // A held file has its bytes either in a resource handle or in its own vector; an empty handle
    // means the vector.
    const PlotFileView view = file.handle.IsEmpty() ? PlotFileView(file.bytes.data(), file.bytes.size())
                                                    : PlotFileView(file.handle.GetData(), file.handle.GetSize());
    if (view.IsEmpty())
    {
        QM_LOG(Warning, u"Plots: \"%ls\" is no readable plot file", file.name.c_str());
        return;
    }
    Journal* journal = m_environment->GetJournal();
    const uint32_t count = view.GetPlotEntryCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView entry = view.GetPlotEntry(i);
        if (entry.IsEmpty())
            continue;
        const YDString guid = PlotFileView::GetGuid(entry);
        PlotRecord record;
        record.guid = guid;
        record.resourceIndex = fileIndex;
        record.entryIndex = static_cast<int32_t>(i);
        record.entry = entry;
        // Kept in the record so that GetPlotFlag can tell a plot without a script without reading
        // the script field again.
        record.hasScript = !PlotFileView::GetScript(entry).IsEmpty();
        // These are the bits a new game starts with; LoadState overwrites them with the saved
        // words.
        for (int32_t w = 0; w < 4; ++w)
            record.flagWords[static_cast<size_t>(w)] = PlotFileView::GetInitialWord(entry, w);
        const YDString name = PlotFileView::GetName(entry);
        if (const int32_t* existing = m_byGuid.Find(guid))
        {
            // A second file of the same GUID wins only when it is the plot's own file.
            const YDString ownFile = name + YDString(u".plo");
            // For a plot named "abc" only "abc.plo", in any letter case, may replace the record.
            // An entry from another file is dropped here, before it reaches the journal.
            if (!ownFile.EqualsNoCase(file.name))
                continue;
            PlotRecord& replaced = m_records[static_cast<size_t>(*existing)];
            // The old name has to be read before the record is overwritten. An old entry that
            // cannot be read counts as renamed.
            const GFF4StructView before = EntryOf(replaced);
            const bool renamed = before.IsEmpty() || PlotFileView::GetName(before) != name;
            replaced = record;
            // The old name would otherwise still lead to this record and the new one would not be
            // found.
            if (renamed)
                RebuildNameIndex();
        }
        else
        {
            // Read before the push: with 5 records held, the new one gets position 5.
            const int32_t index = static_cast<int32_t>(m_records.size());
            m_byGuid.Insert(guid, index);
            m_records.push_back(record);
            // An earlier record of the same name keeps the name.
            m_byName.Insert(name, index);
        }
        if (journal)
        {
            const int32_t type = PlotFileView::GetType(entry);
            // The two tests are independent: a group type that the type table also marks as codex
            // is added as both.
            if (IsCodexType(type))
                journal->AddCodexEntry(type, PlotFileView::GetName(entry), PlotFileView::GetTitle(entry));
            if (type == GroupType)
                journal->AddPlotGroup(PlotFileView::GetName(entry), PlotFileView::GetTitle(entry));
        }
    }
}

// Goes through the records from first to last, so that of two plots with the same name the earlier
// one keeps it, just as during loading. A record without a readable entry has no name to index and
// is found by its GUID alone.
void PlotManager::RebuildNameIndex()
{
    m_byName.Clear();
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        const GFF4StructView entry = EntryOf(m_records[i]);
        if (!entry.IsEmpty())
            m_byName.Insert(PlotFileView::GetName(entry), static_cast<int32_t>(i));
    }
}

// --- lookups ------------------------------------------------------------------------------------

const PlotRecord* PlotManager::FindPlot(const YDString& plot) const
{
    // Takes a GUID or a name. The GUID is tried first, so a text that is the GUID of one plot and
    // the name of another finds the former. The pointer leads into m_records and holds only until
    // a record is added.
    if (m_records.empty())
        return nullptr;
    if (const int32_t* index = m_byGuid.Find(plot))
        return &m_records[static_cast<size_t>(*index)];
    if (const int32_t* index = m_byName.Find(plot))
        return &m_records[static_cast<size_t>(*index)];
    return nullptr;
}

PlotRecord* PlotManager::FindRecord(const YDString& plot)
{
    // The cast only takes back the const that was added to reach the shared lookup.
    return const_cast<PlotRecord*>(static_cast<const PlotManager*>(this)->FindPlot(plot));
}

// Searches by name alone, unlike FindPlot: a GUID passed here is not recognised as one. On false
// the caller's `guid` stays as it was.
bool PlotManager::GetPlotGUID(const YDString& name, YDString& guid) const
{
    const int32_t* index = m_byName.Find(name);
    if (!index)
        return false;
    guid = m_records[static_cast<size_t>(*index)].guid;
    return true;
}

// Gives the title field, a talk string; the entry's name field is what GetPlotResRef returns.
TlkString PlotManager::GetPlotName(const YDString& plot) const
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetTitle(EntryOf(*record)) : TlkString();
}

YDString PlotManager::GetPlotResRef(const YDString& plot) const
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetName(EntryOf(*record)) : YDString();
}

YDString PlotManager::GetGuid(const YDString& plot)
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetGuid(EntryOf(*record)) : YDString();
}

const PlotRecord* PlotManager::RootRecordOf(const YDString& plot) const
{
    // The topmost plot of the chain that is no group; a chain that loops ends within the count.
    const PlotRecord* root = nullptr;
    const PlotRecord* record = FindPlot(plot);
    // The step limit ends a loop in the data: with only A and B held, each the parent of the
    // other, the walk from A visits A and B and stops, and B is the root if neither is a group.
    // Groups are passed through, so a plot above a group can still become the root.
    for (size_t step = 0; record && record->HasResource() && step < m_records.size(); ++step)
    {
        const GFF4StructView entry = EntryOf(*record);
        if (PlotFileView::GetType(entry) != GroupType)
            root = record;
        record = ParentOf(entry);
    }
    // Still null for an unknown plot, for one without a file and for a chain made of groups only;
    // both callers then answer with an empty string.
    return root;
}

TlkString PlotManager::GetRootPlotName(const YDString& plot) const
{
    const PlotRecord* root = RootRecordOf(plot);
    return root ? PlotFileView::GetTitle(EntryOf(*root)) : TlkString();
}

YDString PlotManager::GetRootPlotResRef(const YDString& plot) const
{
    const PlotRecord* root = RootRecordOf(plot);
    return root ? PlotFileView::GetName(EntryOf(*root)) : YDString();
}

const PlotRecord* PlotManager::ParentOf(const GFF4StructView& entry) const
{
    // An empty parent names none: no search by name for it.
    const YDString parent = PlotFileView::GetParentGuid(entry);
    return parent.IsEmpty() ? nullptr : FindPlot(parent);
}

bool PlotManager::GetPlotPausesGame(const YDString& plot) const
{
    const PlotRecord* record = FindPlot(plot);
    return record && PlotFileView::GetPausesGame(EntryOf(*record));
}

// This lookup and the two after it go from plot to flag entry to field. An undefined flag gives an
// empty view whose field reads as its default, so only the unknown plot needs a test of its own.
YDString PlotManager::GetPlotFlagName(const YDString& plot, int32_t flag) const
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetFlagName(PlotFileView::FindFlagEntry(EntryOf(*record), flag)) : YDString();
}

TlkString PlotManager::GetPlotFlagText(const YDString& plot, int32_t flag) const
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetFlagText(PlotFileView::FindFlagEntry(EntryOf(*record), flag)) : TlkString();
}

int32_t PlotManager::GetPlotFlagRewardId(const YDString& plot, int32_t flag) const
{
    const PlotRecord* record = FindPlot(plot);
    return record ? PlotFileView::GetRewardId(PlotFileView::FindFlagEntry(EntryOf(*record), flag)) : 0;
}

// The string id of the title, not its text; -1 for an unknown plot or one without a file.
int32_t PlotManager::GetNameStringId(const YDString& plot)
{
    const PlotRecord* record = FindPlot(plot);
    if (!record || !record->HasResource())
        return -1;
    return static_cast<int32_t>(PlotFileView::GetTitle(EntryOf(*record)).GetStringId());
}

YDString PlotManager::GetPlotText(const YDString& plot, int32_t flag)
{
    return GetPlotFlagText(plot, flag).GetText();
}

// The type table decides, here and in IsTutorialType, what a plot type counts as; a type whose
// value cannot be read counts as neither.
bool PlotManager::IsCodexType(int32_t type) const
{
    int32_t value = 0;
    return m_environment->GetTableInt(PlotTypeTable, type, CodexTypeColumn, value) && value != 0;
}

bool PlotManager::IsTutorialType(int32_t type) const
{
    int32_t value = 0;
    return m_environment->GetTableInt(PlotTypeTable, type, TutorialTypeColumn, value) && value != 0;
}

bool PlotManager::IsPlotFlagDefined(const YDString& plot, int32_t flag) const
{
    const PlotRecord* record = FindPlot(plot);
    return record && record->HasResource() && !PlotFileView::FindFlagEntry(EntryOf(*record), flag).IsEmpty();
}

// --- flags --------------------------------------------------------------------------------------

bool PlotManager::StoredBit(const PlotRecord& record, int32_t flag)
{
    // Flags outside the stored range have no bit and read as unset. SetOneFlag therefore takes a
    // computed flag as previously unset on each call.
    if (flag < 0 || flag >= StoredFlagCount)
        return false;
    // Flag 37 is bit 5 of word 1: 37 / 32 is 1 and 37 % 32 is 5.
    return (record.flagWords[static_cast<size_t>(flag / 32)] >> (flag % 32) & 1u) != 0;
}

// Gathers what the script is told from the plot entry and the arguments. The result counts only
// when a computed flag is read; for stored flags, and for sets of either sort, the callers ignore
// it.
bool PlotManager::RunScript(int32_t eventType, const GFF4StructView& entry, int32_t flag, ObjectId objectId,
                            int32_t value, int32_t oldValue)
{
    ScriptCall call;
    call.eventType = eventType;
    call.script = PlotFileView::GetScript(entry);
    call.name = PlotFileView::GetName(entry);
    call.guid = PlotFileView::GetGuid(entry);
    call.type = PlotFileView::GetType(entry);
    call.flag = flag;
    call.objectId = objectId;
    call.value = value;
    call.oldValue = oldValue;
    return m_environment->RunPlotScript(call);
}

// A stored flag is answered from its bit, after the script has had the chance to change it; a flag
// at or above StoredFlagCount is answered by the script's result. `runScript` matters only for
// stored flags: a computed one runs the script regardless, and is false when the plot has none.
bool PlotManager::GetPlotFlag(const YDString& plot, int32_t flag, bool runScript, ObjectId objectId)
{
    const PlotRecord* record = FindPlot(plot);
    if (!record)
        return false;
    // A plot that LoadState kept without its file still answers with its saved bits.
    if (!record->HasResource())
        return StoredBit(*record, flag);
    const GFF4StructView entry = EntryOf(*record);
    const bool hasScript = record->hasScript;
    if (flag < StoredFlagCount)
    {
        if (!hasScript || !runScript)
            return StoredBit(*record, flag);
        // The script may set flags of its own plot, or add records: the bit is read after it ran,
        // from the record found again.
        const YDString guid = record->guid;
        RunScript(FlagReadEvent, entry, flag, objectId, 0, 0);
        const PlotRecord* after = FindPlot(guid);
        return after && StoredBit(*after, flag);
    }
    return hasScript && RunScript(FlagReadEvent, entry, flag, objectId, 0, 0);
}

void PlotManager::SetPlotFlag(const YDString& plot, int32_t flag, bool value, bool runScript, ObjectId objectId)
{
    // A tutorial plot sets its next listed flag after each one; the run is a loop, not a recursion,
    // so a long run of flags cannot exhaust the stack.
    bool chainNext = false;
    // A plot file may list a negative flag and a script may pass one: no bit stands below 0, and
    // indexing the flag words with it would write into the record in front of them.
    if (flag < 0)
    {
        QM_LOG(Warning, u"Plots: flag %d of \"%ls\" is below 0; not set", flag, plot.c_str());
        return;
    }
    PlotRecord* record = FindRecord(plot);
    if (!record)
        return;
    // Copied out because a script run by SetOneFlag may add records, which can move the one
    // pointed at.
    const YDString guid = record->guid;
    SetOneFlag(*record, flag, value, runScript, objectId, chainNext);
    while (chainNext)
    {
        chainNext = false;
        ++flag;
        record = FindRecord(guid);
        if (!record)
            return;
        // The following flags are set with `runScript` off and no object. If a tutorial plot lists
        // 0, 1, 2 and 5, all unset, setting 0 goes on to 1 and 2 and stops there, since 3 is not
        // defined. A flag that is already set also ends the run, as SetOneFlag returns before it
        // asks for the next.
        SetOneFlag(*record, flag, true, false, InvalidObjectId, chainNext);
    }
}

// Works in a fixed order: the script, then the plot's destinations, then the bit; after that, for
// a set only, the story text, and for a flag not set before, the journal or codex and the
// tutorial. A plot without a file, or a flag its file does not list, changes nothing.
void PlotManager::SetOneFlag(PlotRecord& record, int32_t flag, bool value, bool runScript, ObjectId objectId,
                             bool& chainNext)
{
    if (!record.HasResource())
        return;
    const GFF4StructView entry = EntryOf(record);
    const GFF4StructView flagEntry = PlotFileView::FindFlagEntry(entry, flag);
    if (flagEntry.IsEmpty())
        return;
    const YDString script = PlotFileView::GetScript(entry);
    const YDString guid = PlotFileView::GetGuid(entry);
    const YDString name = PlotFileView::GetName(entry);
    const int32_t type = PlotFileView::GetType(entry);
    const int32_t alertKind = PlotFileView::GetAlertKind(entry);
    // Taken before the script runs. It is handed to the script as the old value and later decides
    // whether the set is news.
    const bool old = StoredBit(record, flag);
    // Scripts run below may reach the manager again; the record is found again by its key.
    const YDString key = record.guid;

    // A computed flag has no bit to write, so telling the script is the whole change. It runs
    // whatever `runScript` says, with 0 as the old value.
    if (flag >= StoredFlagCount)
    {
        if (!script.IsEmpty())
            RunScript(FlagSetEvent, entry, flag, objectId, value ? 1 : 0, 0);
    }
    else
    {
        // The script runs before the bit is written, so a script that reads the flag still finds
        // the old value.
        if (!script.IsEmpty() && runScript)
            RunScript(FlagSetEvent, entry, flag, objectId, value ? 1 : 0, old ? 1 : 0);
        Journal* journal = m_environment->GetJournal();
        if (value && journal)
        {
            // Destinations change on each set to true, even of a flag that was already set, and
            // not on a clear.
            const uint32_t changes = PlotFileView::GetDestinationCount(flagEntry);
            for (uint32_t i = 0; i < changes; ++i)
            {
                const GFF4StructView change = PlotFileView::GetDestinationEntry(flagEntry, i);
                const YDString tag = PlotFileView::GetDestinationTag(change);
                if (PlotFileView::GetDestinationAdds(change))
                    journal->AddPlotDestination(tag, guid, true);
                else
                    journal->RemovePlotDestination(tag, guid);
            }
        }
        PlotRecord* stored = FindRecord(key);
        if (!stored)
            return;
        uint32_t& word = stored->flagWords[static_cast<size_t>(flag / 32)];
        // For flag 37 the mask is 1u << 5, or 32, in word 1. Setting ORs it in and clearing masks
        // it out, so the other 31 flags of the word keep their values.
        const uint32_t bit = 1u << (flag % 32);
        word = value ? (word | bit) : (word & ~bit);
    }
    // A clear ends here: text, alerts and tutorials follow only from a set.
    if (!value)
        return;

    Journal* journal = m_environment->GetJournal();
    const TlkString text = PlotFileView::GetFlagText(flagEntry);
    // This stands before the test of `old`, so setting a flag of the current story plot again
    // brings its text back.
    if (type == StoryType && journal && name == journal->GetStoryPlot())
        journal->SetStoryText(text);
    // A flag that was already set is no news, and a repeat must not file its text or raise its
    // alert a second time.
    if (old)
        return;

    // A plot of CodexOrQuestType goes to the journal unless the exception table names this very
    // plot and flag. The excepted flag then falls to the codex branch, which still asks the type
    // table.
    const bool journalRoute =
        type == QuestType || (type == CodexOrQuestType && !m_environment->IsCodexException(name, flag));
    if (journal)
    {
        // A flag takes one route or the other. On the codex side a flag without text is passed
        // over, as it has no page to show.
        if (journalRoute)
            RunJournalRoute(*journal, entry, flagEntry);
        else if (IsCodexType(type) && text.IsNonEmpty())
            journal->UpdateCodexEntry(name, flag, text, true, !IsTutorialType(type), IsAlertingKind(alertKind));
    }

    if (IsTutorialType(type))
    {
        // The option only withholds the display: the run goes on with tutorials switched off, and
        // its flags are set all the same.
        if (m_environment->ShowTutorials())
            m_environment->AddTutorial(guid, flag);
        // The else branch computes flag + 1, which would overflow a signed integer at this value.
        if (flag == INT32_MAX)
            QM_LOG(Warning, u"Plots: the tutorial run of \"%ls\" stops at flag %d, the highest there is", name.c_str(),
                   flag);
        else
            chainNext = IsPlotFlagDefined(key, flag + 1);
    }
}

// Files the flag's text in the journal and raises at most one alert: the large one for a quest not
// yet listed, the one for a final flag, or the one for progress. All of it depends on the parent
// being known to the journal; until then the text only waits as a pending entry.
void PlotManager::RunJournalRoute(Journal& journal, const GFF4StructView& entry, const GFF4StructView& flagEntry)
{
    const YDString name = PlotFileView::GetName(entry);
    const int32_t type = PlotFileView::GetType(entry);
    const int32_t alertKind = PlotFileView::GetAlertKind(entry);
    const TlkString text = PlotFileView::GetFlagText(flagEntry);
    const bool hasText = text.IsNonEmpty();
    const bool final = PlotFileView::IsFinal(flagEntry);
    // The file names its parent by GUID, the journal files entries by plot name: a parent that
    // resolves is passed by its name, anything else as it stands.
    YDString parent = PlotFileView::GetParentGuid(entry);
    if (!parent.IsEmpty())
    {
        if (const PlotRecord* parentRecord = FindPlot(parent); parentRecord && parentRecord->HasResource())
            parent = PlotFileView::GetName(EntryOf(*parentRecord));
    }
    TlkString title = PlotFileView::GetTitle(entry);
    // A plot without a title is listed under its name, so that its entry and its alerts are not
    // blank.
    if (!title.IsNonEmpty())
    {
        title = TlkString();
        title.InitFromText(name);
    }
    const YDString areaTag = PlotFileView::GetAreaTag(flagEntry);
    const YDString offerId = PlotFileView::GetOfferId(flagEntry);
    const YDString& titleText = title.GetText();

    // Having no parent is as good as having a group, because FinishLoading adds the group with the
    // empty name.
    const bool parentOk = parent.IsEmpty() || journal.IsPlotGroup(parent);
    bool alerted = false;
    // This has to be asked before UpdatePlotEntry files the plot, or no quest would still look
    // unlisted. Plots of CodexOrQuestType never get the large alert and are left to the ordinary
    // one below.
    if (!journal.IsPlotListed(name) && parentOk && type != CodexOrQuestType && IsAlertingKind(alertKind) && hasText &&
        !final)
    {
        m_environment->AddQuestUberAlert(name, titleText, alertKind);
        alerted = true;
    }
    // The parent is neither a group nor a listed plot, so there is nothing to file the entry
    // under. The text, if there is one, is left pending with its title and parent, and the rest of
    // the route is skipped.
    if (!parentOk && !journal.IsPlotListed(parent))
    {
        if (hasText)
            journal.AddPendingEntry(name, title, text, parent, areaTag, offerId);
        return;
    }
    if (hasText)
        journal.UpdatePlotEntry(name, title, text, parent, areaTag, offerId, YDString(), false, true);
    if (final)
    {
        // `parentOk` serves as the completed argument: a quest in a group, or without a parent, is
        // announced as completed, while one that hangs under another listed plot gets its alert
        // with false.
        if (journal.IsPlotListed(name))
            m_environment->SetQuestAlert(name, titleText, parentOk, false);
        journal.CompletePlot(name, true);
    }
    else if (hasText && !alerted && !journal.IsPlotCompleted(name))
    {
        // Skipped when the large alert has just announced the same text, so one flag does not
        // alert twice.
        m_environment->SetQuestAlert(name, titleText, false, false);
    }
}

void PlotManager::SetAllCodexFlags()
{
    // The codex plots are listed first: the flags' scripts run while they are set.
    std::vector<YDString> codexPlots;
    for (const PlotRecord& record : m_records)
    {
        if (record.HasResource() && IsCodexType(PlotFileView::GetType(EntryOf(record))))
            codexPlots.push_back(record.guid);
    }
    for (const YDString& guid : codexPlots)
    {
        const PlotRecord* record = FindPlot(guid);
        if (!record)
            continue;
        std::vector<int32_t> flags;
        const GFF4StructView entry = EntryOf(*record);
        for (uint32_t i = 0;; ++i)
        {
            const int32_t flag = PlotFileView::GetFlagIndexAt(entry, i);
            // GetFlagIndexAt gives -1 past the last element, so the walk needs no count of its
            // own.
            if (flag == -1)
                break;
            flags.push_back(flag);
        }
        // The indices were copied out first, for the same reason as the plots. With `runScript`
        // off the stored flags are set without their script, while a computed flag still runs it.
        for (const int32_t flag : flags)
            SetPlotFlag(guid, flag, true, false, InvalidObjectId);
    }
}

// --- save ---------------------------------------------------------------------------------------

int32_t PlotManager::DeclareSaveStructs(GFF4Document& document)
{
    // The entry struct has to be added before the manager struct, whose list field carries the
    // entry's index in its type, combined with the list and struct bits. If the entry cannot be
    // added the result is -1; otherwise it is whatever adding the manager struct gives.
    GFF4StructDefinition entry(EntryStructType);
    entry.AddField(GuidSaveLabel, GFF4::String);
    for (uint32_t w = 0; w < 4; ++w)
        entry.AddField(FirstWordSaveLabel + w, GFF4::UInt32);
    const int32_t entryIndex = document.AddStructDefinition(entry);
    if (entryIndex < 0)
        return -1;
    GFF4StructDefinition manager(ManagerStructType);
    manager.AddField(EntryListLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    manager.AddField(NewCodexLabel, GFF4::ListFlag | GFF4::String);
    return document.AddStructDefinition(manager);
}

// Writes the GUID and the four words of each record, then the names of the codex entries that are
// still new. A list is filled only if it could be sized, and the names are written even when the
// first list could not be.
void PlotManager::SaveState(GFF4Struct& plmr)
{
    if (plmr.IsEmpty())
        return;
    GFF4List list = plmr.GetList(EntryListLabel);
    if (!list.IsEmpty() && list.Resize(static_cast<uint32_t>(m_records.size())))
    {
        for (size_t i = 0; i < m_records.size(); ++i)
        {
            GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
            element.SetStringField(GuidSaveLabel, m_records[i].guid);
            for (uint32_t w = 0; w < 4; ++w)
                element.SetUInt32Field(FirstWordSaveLabel + w, m_records[i].flagWords[w]);
        }
    }
    const GFF4List names = ScriptDataGff4::ValueList(plmr, NewCodexLabel, GFF4::String);
    if (names.IsEmpty())
        return;
    // Stays empty without a journal, and the saved list of names is then sized to zero.
    YDBase::YDDynArray<YDString> newEntries;
    if (Journal* journal = m_environment->GetJournal())
        newEntries = journal->GetNewCodexEntries();
    if (ScriptDataGff4::ResizeValues(names, static_cast<uint32_t>(newEntries.Size())))
    {
        for (int32_t i = 0; i < newEntries.Size(); ++i)
            ScriptDataGff4::SetStringAt(names, static_cast<uint32_t>(i), newEntries[i]);
    }
}

// Writes the saved words straight into the records and then gives the journal the codex pages that
// belong to the set bits. No plot script runs and no tutorial starts, as SetPlotFlag is not
// involved. The plot files have to be indexed first, since saved entries are matched by GUID; a
// plot that the save does not mention keeps the words it has.
void PlotManager::LoadState(const GFF4Struct& plmr)
{
    if (plmr.IsEmpty())
        return;
    const GFF4List list = plmr.GetList(EntryListLabel);
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        const YDString guid = element.ReadStringField(GuidSaveLabel, YDString());
        std::array<uint32_t, 4> words{};
        for (uint32_t w = 0; w < 4; ++w)
            words[w] = element.GetUInt32Field(FirstWordSaveLabel + w, 0);
        if (const int32_t* index = m_byGuid.Find(guid))
        {
            m_records[static_cast<size_t>(*index)].flagWords = words;
            continue;
        }
        // A plot whose file is gone keeps its flags, and the next save writes them back.
        PlotRecord record;
        record.guid = guid;
        record.flagWords = words;
        m_byGuid.Insert(guid, static_cast<int32_t>(m_records.size()));
        m_records.push_back(record);
    }

    std::vector<YDString> newEntries;
    const GFF4List names = ScriptDataGff4::ValueList(plmr, NewCodexLabel, GFF4::String);
    const uint32_t nameCount = ScriptDataGff4::ValueCount(names);
    for (uint32_t i = 0; i < nameCount; ++i)
        newEntries.push_back(ScriptDataGff4::StringAt(names, i));

    Journal* journal = m_environment->GetJournal();
    if (!journal)
        return;
    for (const PlotRecord& record : m_records)
    {
        const GFF4StructView entry = EntryOf(record);
        if (entry.IsEmpty() || !IsCodexType(PlotFileView::GetType(entry)))
            continue;
        const YDString name = PlotFileView::GetName(entry);
        // New is kept per plot and not per page: a plot named in the saved list gets all of its
        // restored pages marked.
        const bool markNew = std::find(newEntries.begin(), newEntries.end(), name) != newEntries.end();
        for (int32_t flag = 0; flag < StoredFlagCount; ++flag)
        {
            // The save holds only bits, so the text of each page is read from the plot file again.
            if (StoredBit(record, flag))
                journal->UpdateCodexEntry(name, flag, PlotFileView::GetFlagText(PlotFileView::FindFlagEntry(entry, flag)),
                                          markNew, false, false);
        }
    }
}

// --- the party's factory ------------------------------------------------------------------------

void RegisterPlotManagerFactory()
{
    // Lets the party create its plot manager through a factory. The plots are loaded before the
    // manager is handed over, so that LoadState finds records to match, and the save layout comes
    // from a static method, which needs no manager to exist.
    PartyPlotManagerFactory factory;
    factory.create = []() -> std::unique_ptr<IPartyPlotManager> {
        auto manager = std::make_unique<PlotManager>();
        manager->LoadAllPlots();
        return manager;
    };
    factory.declareSaveStructs = &PlotManager::DeclareSaveStructs;
    SetPartyPlotManagerFactory(factory);
}
