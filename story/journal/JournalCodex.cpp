// The journal's codex, chanter board and conversation history, and the objects they publish.

#include "story/journal/Journal.h"

#include "base/log/Log.h"
#include "messages/game/StoryMessages.h"
#include "resources/rules/C2DASource.h"
#include "story/plot/PlotManager.h"

#include <algorithm>
#include <new>

namespace
{
using YDBase::YDString;

// The resrefs of spell-combination entries contain this; their telemetry text starts after its
// length, counted from the resref's start.
constexpr const char16_t* SpellComboMarker = u"cod_aow_spellcombo";
// Must equal the character count of the marker above: 4 for "cod_", 4 for "aow_" and 10 for
// "spellcombo" make 18. Change both together, or the telemetry text is cut at the wrong place.
constexpr int32_t SpellComboMarkerLength = 18;

// UTF-16 code units one by one, a prefix first: upper case sorts before lower case, whatever the
// locale.
bool CodexResRefLess(const CodexEntry* a, const CodexEntry* b)
{
    const YDString& left = a->resRef.Value();
    const YDString& right = b->resRef.Value();
    // Equal resrefs compare false both ways, as std::sort requires of its ordering; the relative
    // order of such duplicates is then unspecified.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char16_t x, char16_t y) { return x < y; });
}

// Frees the objects behind an owning list and then empties it, so that no dangling pointers stay
// behind. The destructors of the group, the board and the conversation record use it.
template <class P>
void DeleteCodexObjects(YDBase::YDDynArray<P*>& list)
{
    for (P* item : list)
        delete item;
    list.Clear();
}
}

// --- the published objects ----------------------------------------------------------------------

CodexEntry::CodexEntry(const YDString& entryResRef, const TlkString& entryName)
    : resRef(entryResRef), name(entryName), index(0), locked(true), updated(false)
{
    // A new entry is locked, has no pages and carries index 0 until SortCodex numbers it from 1.
    DeclareAttribute(u"ResRef", resRef);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Index", index);
    DeclareAttribute(u"Locked", locked);
    DeclareAttribute(u"Updated", updated);
    DeclareAttribute(u"Descriptions", descriptions);
}

// Stores the page of one flag and unlocks the entry. It returns false only for a flag index out of
// range, and then the entry is unchanged, which lets UpdateCodexEntry stop before any mark or
// alert.
bool CodexEntry::SetDescription(int32_t flagIndex, const TlkString& text, bool markNew)
{
    // The page list is sized by the flag index: a damaged or hostile plot file must not make it
    // allocate gigabytes.
    if (flagIndex < 0 || flagIndex > MaxDescriptionIndex)
    {
        QM_LOG(Warning, u"Codex: entry \"%ls\" refuses the page of flag %d", resRef.Value().c_str(), flagIndex);
        return false;
    }
    YDBase::YDDynArray<SmartData::TlkStringAttribute>& pages = descriptions.MutableValue();
    // A page's position is its flag index, so the list only ever grows here. Flag 3 on an entry
    // with one page resizes it to 4 and leaves pages 1 and 2 without text; a later flag 1 finds
    // its place and resizes nothing.
    if (pages.Size() <= flagIndex)
        pages.Resize(flagIndex + 1);
    pages[flagIndex].MutableValue() = text;
    // Any accepted page unlocks the entry, so a caller that needs to know whether it was locked
    // must read that first. The new mark is only ever set here; passing markNew as false leaves an
    // earlier mark standing.
    locked.MutableValue() = false;
    if (markNew)
        updated.MutableValue() = true;
    return true;
}

CodexGroup::CodexGroup(const TlkString& groupName, int32_t plotType) : name(groupName), updated(false), codexGroup(plotType)
{
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Updated", updated);
    DeclareAttribute(u"CodexList", codexList);
    DeclareAttribute(u"CodexGroup", codexGroup);
}

// The group owns its entries, so deleting a group invalidates every CodexEntry pointer obtained
// from it.
CodexGroup::~CodexGroup()
{
    DeleteCodexObjects(codexList.MutableValue());
}

// Linear search that returns the first match. The pointer still belongs to the group.
CodexEntry* CodexGroup::FindEntry(const YDString& resRef) const
{
    for (CodexEntry* entry : codexList.Value())
    {
        if (entry->resRef.Value() == resRef)
            return entry;
    }
    return nullptr;
}

ChanterEntry::ChanterEntry() : accepted(false)
{
    // The flag in boardFlag is not declared with the attributes; it is kept for the handler that
    // accepts the offer.
    DeclareAttribute(u"PlotName", plotName);
    DeclareAttribute(u"JournalText", journalText);
    DeclareAttribute(u"Accepted", accepted);
    DeclareAttribute(u"PlotResRef", plotResRef);
}

ChanterBoard::ChanterBoard()
{
    DeclareAttribute(u"ChanterEntries", chanterEntries);
    DeclareAttribute(u"Header", header);
    DeclareAttribute(u"Texture", texture);
}

ChanterBoard::~ChanterBoard()
{
    DeleteCodexObjects(chanterEntries.MutableValue());
}

// Adds an offer only if its plot resolves to a GUID and the offer flag is set. Otherwise the board
// stays as it was, without an error.
void ChanterBoard::AddEntry(PlotManager* plots, const YDString& plotResRef, int32_t offerFlag, int32_t acceptFlag,
                            bool accepted)
{
    YDString guid;
    // The order of the tests matters: the manager may be null, and the GUID is filled by the
    // second test before the third one uses it.
    if (!plots || !plots->GetPlotGUID(plotResRef, guid) || !plots->GetPlotFlag(guid, offerFlag, false, InvalidObjectId))
        return;
    auto* entry = new (std::nothrow) ChanterEntry();
    if (!entry)
        return;
    entry->plotName.MutableValue() = plots->GetPlotName(guid);
    entry->journalText.MutableValue() = plots->GetPlotFlagText(guid, offerFlag);
    entry->plotResRef.MutableValue() = plotResRef;
    entry->accepted.MutableValue() = accepted;
    // Two flags are in play: the offer flag decided whether the entry appears and which text it
    // shows, while this one is set in the plot when the player accepts.
    entry->boardFlag = acceptFlag;
    chanterEntries.MutableValue().Add(entry);
    // The board is already published when its entries arrive, so each addition has to be
    // announced.
    chanterEntries.NotifyChanged();
}

ConversationLine::ConversationLine(uint32_t speakerStrRef, uint32_t lineStrRef, bool playerLine)
    : speaker(speakerStrRef), line(lineStrRef), player(playerLine)
{
    DeclareAttribute(u"Speaker", speaker);
    DeclareAttribute(u"Line", line);
    DeclareAttribute(u"Player", player);
}

ConversationRecord::ConversationRecord()
{
    DeclareAttribute(u"ConversationLines", conversationLines);
}

ConversationRecord::~ConversationRecord()
{
    DeleteCodexObjects(conversationLines.MutableValue());
}

// Appends in spoken order and announces nothing. If the allocation fails, the line is dropped.
void ConversationRecord::AddLine(uint32_t speakerStrRef, uint32_t lineStrRef, bool playerLine)
{
    if (auto* line = new (std::nothrow) ConversationLine(speakerStrRef, lineStrRef, playerLine))
        conversationLines.MutableValue().Add(line);
}

// --- the codex ----------------------------------------------------------------------------------

void Journal::BuildCodexGroups()
{
    // Without the table there are no groups, and AddCodexEntry then adds nothing; the list is
    // announced all the same.
    if (const C2DASource* types = m_environment->GetRulesTable(PlotManager::PlotTypeTable))
    {
        for (int32_t row = 0; row < types->GetRowCount(); ++row)
        {
            int32_t isCodex = 0;
            int32_t nameStrRef = 0;
            // A row needs both columns readable and a codex value other than 0; a codex row
            // without a name gets no group.
            if (!types->GetIntAtRow(row, PlotManager::CodexTypeColumn, isCodex) ||
                !types->GetIntAtRow(row, PlotTypeNameColumn, nameStrRef) || isCodex == 0)
                continue;
            // The row position serves as the plot type. If only rows 3 and 5 are codex types, the
            // groups carry 3 and 5, and AddCodexEntry must be given those numbers.
            if (auto* group = new (std::nothrow) CodexGroup(TlkString(static_cast<uint32_t>(nameStrRef)), row))
                m_codexGroups.MutableValue().Add(group);
        }
    }
    m_codexGroups.NotifyChanged();
}

// Appends without looking for an existing entry of the same resref. Call it before SortCodex,
// which removes groups that are still empty and gives the entries their order and index.
void Journal::AddCodexEntry(int32_t plotType, const YDString& resRef, const TlkString& name)
{
    for (CodexGroup* group : m_codexGroups.Value())
    {
        if (group->codexGroup.Value() != plotType)
            continue;
        if (auto* entry = new (std::nothrow) CodexEntry(resRef, name))
        {
            group->codexList.MutableValue().Add(entry);
            group->codexList.NotifyChanged();
        }
        // Each group has its own row number, so no later group can match.
        return;
    }
}

// Sorts within each group but counts on across them: groups with 3 and 2 entries get the indices 1
// to 3 and 4 to 5. The groups keep their own order.
void Journal::SortCodex()
{
    YDBase::YDDynArray<CodexGroup*> kept;
    int32_t index = 1;
    for (CodexGroup* group : m_codexGroups.Value())
    {
        YDBase::YDDynArray<CodexEntry*>& entries = group->codexList.MutableValue();
        if (entries.IsEmpty())
        {
            // The freed pointer remains in m_codexGroups until the swap at the end, so nothing in
            // this loop may read that list by another route.
            delete group;
            continue;
        }
        std::sort(entries.begin(), entries.end(), CodexResRefLess);
        for (CodexEntry* entry : entries)
            entry->index.SetValue(index++);
        kept.Add(group);
    }
    // Dropping the empty groups is not announced: the plots are still loading.
    m_codexGroups.MutableValue().Swap(kept);
}

void Journal::UpdateCodexEntry(const YDString& resRef, int32_t flagIndex, const TlkString& text, bool markNew,
                               bool notify, bool popup)
{
    CodexGroup* group = nullptr;
    CodexEntry* entry = nullptr;
    for (CodexGroup* candidate : m_codexGroups.Value())
    {
        if ((entry = candidate->FindEntry(resRef)) != nullptr)
        {
            group = candidate;
            break;
        }
    }
    if (!entry)
        return;
    // Has to be read before SetDescription, which unlocks the entry; afterwards every entry would
    // look like one the player already had.
    const bool wasLocked = entry->locked.Value();
    if (!entry->SetDescription(flagIndex, text, markNew))
        return;
    if (markNew)
    {
        // Storage only: the interface reads the marks when it next looks, or after a refresh.
        group->updated.MutableValue() = true;
        m_codexUpdated.MutableValue() = true;
    }
    // A silent update, such as a restore from a save, ends here with its page and marks in place
    // but no news sent.
    if (!notify || !m_environment->HasPlayerParty())
        return;
    const YDString& entryResRef = entry->resRef.Value();
    if (wasLocked)
    {
        // For a resref "cod_aow_spellcombo7" the text sent is "7". This happens only on the first
        // unlock, not for further pages.
        if (entryResRef.Find(YDString(SpellComboMarker)) >= 0)
            m_environment->SendTelemetry(CodexTelemetryGroup, SpellComboTelemetryCode,
                                         entryResRef.Mid(SpellComboMarkerLength));
        // The popup choice matters only for the first unlock. With popup set, a locked entry's
        // first page raises the big alert, and its second page only the small one.
        if (popup)
            m_environment->AddCodexUberAlert(entryResRef, entry->name.Value().GetText());
        else
            m_environment->SetCodexAlert(entryResRef);
    }
    else
    {
        // A further page of an entry the player already has: only the banner, no new-entry alert.
        m_environment->SetCodexAlert(entryResRef);
    }
    // Sent for each notified page, not just the first; wasLocked tells the script which of the two
    // it is.
    m_environment->PostCodexUnlocked(entryResRef, wasLocked, entry->name.Value().GetStringId(), text.GetStringId());
}

YDBase::YDDynArray<YDString> Journal::GetNewCodexEntries() const
{
    YDBase::YDDynArray<YDString> names;
    for (const CodexGroup* group : m_codexGroups.Value())
    {
        for (const CodexEntry* entry : group->codexList.Value())
        {
            // Reads the marks of the entries themselves, so the result does not depend on the
            // group and journal flags being current.
            if (entry->updated.Value())
                names.Add(entry->resRef.Value());
        }
    }
    return names;
}

// Derives the group flags from the entries and the journal flag from the groups. It announces them
// even when they are unchanged, which also brings out marks that UpdateCodexEntry stored quietly.
void Journal::RefreshCodexUpdated()
{
    bool any = false;
    for (CodexGroup* group : m_codexGroups.Value())
    {
        const YDBase::YDDynArray<CodexEntry*>& entries = group->codexList.Value();
        // A group without entries comes out as not updated.
        group->updated.MutableValue() =
            std::any_of(entries.begin(), entries.end(), [](const CodexEntry* e) { return e->updated.Value(); });
        group->updated.NotifyChanged();
        any = any || group->updated.Value();
    }
    m_codexUpdated.MutableValue() = any;
    m_codexUpdated.NotifyChanged();
}

int32_t Journal::GetCodexGroupIdOf(const YDString& resRef) const
{
    for (const CodexGroup* group : m_codexGroups.Value())
    {
        if (group->FindEntry(resRef))
            return group->codexGroup.Value();
    }
    return 0;
}

bool Journal::HandleMessage(const MarkCodexAsReadMessage& message)
{
    for (CodexGroup* group : m_codexGroups.Value())
    {
        if (CodexEntry* entry = group->FindEntry(message.entry))
        {
            // The entry must be cleared before the refresh, which works from the entries. With two
            // marked entries in a group, reading one leaves the group marked; reading the second
            // clears it.
            entry->updated.MutableValue() = false;
            entry->updated.NotifyChanged();
            break;
        }
    }
    // Runs for an unknown resref too, which then changes no entry.
    RefreshCodexUpdated();
    return true;
}

bool Journal::HandleMessage(const MarkAllCodexAsReadMessage&)
{
    for (CodexGroup* group : m_codexGroups.Value())
    {
        for (CodexEntry* entry : group->codexList.Value())
        {
            entry->updated.MutableValue() = false;
            entry->updated.NotifyChanged();
        }
        // With every entry cleared the result is known, so the flags are written directly instead
        // of being derived again.
        group->updated.MutableValue() = false;
        group->updated.NotifyChanged();
    }
    m_codexUpdated.MutableValue() = false;
    m_codexUpdated.NotifyChanged();
    return true;
}

// --- the chanter board --------------------------------------------------------------------------

void Journal::OpenChanterBoard(int32_t boardId)
{
    // The journal holds one board at a time. Reopening the same board builds it anew, so its
    // offers reflect the current plot flags.
    ClearChanterBoard();
    auto* board = new (std::nothrow) ChanterBoard();
    if (!board)
        return;
    // From here the journal owns the board. The early returns below leave it open but incomplete,
    // and ClearChanterBoard frees it like any other.
    m_chanterBoard.MutableValue() = board;
    m_chanterBoard.NotifyChanged();

    const C2DASource* boards = m_environment->GetRulesTable(ChanterBoardTable);
    if (!boards)
        return;
    YDString texture;
    YDString headerText;
    int32_t headerStrRef = 0;
    // All three columns must be readable; otherwise the board gets neither header nor offers.
    const bool ok = boards->GetString(boardId, BoardTextureColumn, texture) &&
                    boards->GetString(boardId, BoardHeaderTextColumn, headerText) &&
                    boards->GetInt(boardId, BoardHeaderStrRefColumn, headerStrRef);
    const C2DASource* offers = ok ? m_environment->GetRulesTable(PlotManager::CodexExceptionTable) : nullptr;
    if (!offers)
        return;
    // The board is announced already; its header and texture are filled in quietly.
    TlkString header;
    // A string id of 0 selects the table's own text: with id 0 and the text "Offers" the header is
    // made from "?Offers".
    if (headerStrRef != 0)
        header.SetStrRef(static_cast<uint32_t>(headerStrRef));
    else
        header.InitFromText(YDString(u"?") + headerText);
    board->header.MutableValue() = header;
    board->texture.MutableValue() = texture;

    PlotManager* plots = m_environment->GetPlotManager();
    for (int32_t row = 0; row < offers->GetRowCount(); ++row)
    {
        int32_t rowId = 0;
        int32_t offerBoard = 0;
        // The loop counts positions while GetInt and GetString take row ids, so column 0
        // translates first. If position 2 holds id 40, the remaining reads use 40.
        if (!offers->GetIntByIndex(row, 0, rowId) || !offers->GetInt(rowId, OfferBoardColumn, offerBoard) ||
            offerBoard != boardId)
            continue;
        int32_t offerFlag = 0;
        int32_t acceptFlag = 0;
        YDString plot;
        if (!offers->GetInt(rowId, PlotManager::ExceptionFlagColumn, offerFlag) ||
            !offers->GetInt(rowId, OfferAcceptFlagColumn, acceptFlag) ||
            !offers->GetString(rowId, PlotManager::ExceptionPlotColumn, plot))
            continue;
        // A completed quest leaves the board, while one still in the journal stays on it and is
        // shown as accepted.
        if (IsPlotCompleted(plot))
            continue;
        board->AddEntry(plots, plot, offerFlag, acceptFlag, IsPlotListed(plot));
    }
}

void Journal::ClearChanterBoard()
{
    // With no board open nothing is announced, so clearing twice is harmless.
    ChanterBoard* board = m_chanterBoard.Value();
    if (!board)
        return;
    // The attribute lets go first, so no observer reads a board being destroyed.
    m_chanterBoard.MutableValue() = nullptr;
    delete board;
    m_chanterBoard.NotifyChanged();
}

bool Journal::HandleMessage(const AcceptChantersQuestMessage& message)
{
    ChanterBoard* board = m_chanterBoard.Value();
    // The index is unsigned, as the interface sends it: "-1" lies past every board's end.
    if (!board || message.index >= static_cast<uint32_t>(board->chanterEntries.Value().Size()))
        return false;
    // The index is the position in the list as AddEntry built it, counted from 0.
    ChanterEntry* entry = board->chanterEntries.Value()[static_cast<int32_t>(message.index)];
    entry->accepted.SetValue(true);
    // Without a party or a plot manager the entry keeps its accepted mark, no plot flag is set,
    // and the message still counts as handled.
    PlotManager* plots = m_environment->HasPlayerParty() ? m_environment->GetPlotManager() : nullptr;
    YDString guid;
    if (plots && plots->GetPlotGUID(entry->plotResRef.Value(), guid))
        plots->SetPlotFlag(guid, entry->boardFlag, true, true, m_environment->GetPlayerCreatureId());
    return true;
}

bool Journal::HandleMessage(const ClearChanterBoardMessage&)
{
    ClearChanterBoard();
    return true;
}

// --- the conversation history -------------------------------------------------------------------

void Journal::BeginConversationRecord()
{
    auto* record = new (std::nothrow) ConversationRecord();
    if (!record)
        return;
    YDBase::YDDynArray<ConversationRecord*>& records = m_conversations.MutableValue();
    YDBase::YDDynArray<ConversationRecord*> reordered;
    reordered.Reserve(std::min(records.Size() + 1, MaxConversations));
    // The new record goes in front because both line methods write to index 0.
    reordered.Add(record);
    for (ConversationRecord* older : records)
    {
        // With 25 records already there, the new one and the 24 newest are kept and the oldest is
        // deleted.
        if (reordered.Size() < MaxConversations)
            reordered.Add(older);
        else
            delete older;
    }
    // The old array, which may still hold deleted pointers, ends up in the local list and goes
    // away with it without touching the records.
    records.Swap(reordered);
}

// The line goes to the newest record; before the first BeginConversationRecord it is dropped.
void Journal::AddConversationLine(uint32_t speakerStrRef, uint32_t lineStrRef)
{
    if (!m_conversations.Value().IsEmpty())
        m_conversations.Value()[0]->AddLine(speakerStrRef, lineStrRef, false);
}

void Journal::AddPlayerConversationLine(uint32_t lineStrRef)
{
    // Player lines carry speaker 0, and the player flag is what tells them apart.
    if (!m_conversations.Value().IsEmpty())
        m_conversations.Value()[0]->AddLine(0, lineStrRef, true);
}
