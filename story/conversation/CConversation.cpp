/*
 * Walks a conversation file line by line: it picks a starting line, tests conditions, runs
 * actions, and passes what is to be seen to the dialogue mode or, for lines over a head, to the
 * ambient dialogues. Open has to load the file first, ChooseStartLine then sets m_startLine, and
 * Begin shows that line; afterwards GatherReplies offers the answers and Advance takes one. These
 * steps meet in ShowLine, which searches while m_startLine is -1 and shows lines once it is set.
 * They share m_currentLine and m_skipCount, which bounds a run of lines passed over. Participants
 * are listed first and held separately, and the destructor gives them back.
 */
#include "story/conversation/CConversation.h"

#include "base/log/Log.h"
#include "story/plot/PlotManager.h"

#include <algorithm>

namespace
{
using YDBase::YDString;

// "HENCH" tags: "HENCH:<tag>" names a member by tag, "HENCH" with a number from the tenth
// character names one by its place in the party.
constexpr size_t HenchMinLength = 10;
constexpr size_t HenchNumberStart = 9;
constexpr size_t HenchMaxDigits = 9;

}

// Marks the conversation as walking for the length of a call.
struct ConversationWalk
{
    // A depth rather than a flag, because walks nest: Advance opens one and then calls ShowLine,
    // which opens another. Only when the outermost call returns is the count back at zero and no
    // walking method of this object left on the stack.
    explicit ConversationWalk(CConversation& c) : conversation(c) { ++conversation.m_walkDepth; }
    ~ConversationWalk() { --conversation.m_walkDepth; }
    ConversationWalk(const ConversationWalk&) = delete;
    ConversationWalk& operator=(const ConversationWalk&) = delete;
    CConversation& conversation;
};

// The environment is borrowed, not owned. It has to outlive the conversation, since the destructor
// still runs the end action and releases creatures through it.
CConversation::CConversation(Environment* environment) : m_env(environment ? environment : &RunningGame()) {}

CConversation::Environment& CConversation::RunningGame()
{
    static Environment game;
    return game;
}

CConversation::~CConversation()
{
    // Set before anything else: from here on IsParticipant answers false, so whatever the end
    // action sets off no longer finds this conversation by its participants.
    m_destroying = true;
    // The end action runs while the participants are still held and listed; releasing them first
    // would let its script see creatures already back in their own behaviour. A conversation whose
    // file was never read has no end action to run.
    if (!m_file.IsEmpty())
        RunAction(m_file.GetEndAction());
    ReleaseParticipants(false);
    for (const ConversationParticipant& participant : m_participants)
        if (m_env->IsCreature(participant.id))
            m_env->ResetLookAt(participant.id);
    // Ends the dialogue mode only if this conversation is still in it. One that turned ambient
    // cleared m_inDialogMode at that moment and leaves the mode alone.
    SetAmbientMode(false);
}

bool CConversation::Open(ObjectId ownerId, ObjectId listenerId, const YDString& name)
{
    if (name.IsEmpty())
        return false;
    m_resref = name;
    // The extension is added only when the name has none: "abc" becomes "abc.dlg", while "abc.dlg"
    // stays as it is.
    if (name.Find(u".dlg") < 0)
        m_resref += u".dlg";
    m_ownerId = ownerId;
    m_listenerId = listenerId;
    if (!m_env->LoadFile(m_resref, m_handle, m_bytes))
    {
        QM_LOG(Error, u"Conversations: \"%ls\" did not load", m_resref.c_str());
        return false;
    }
    // The environment delivers the file either through a resource handle or as plain bytes. An
    // empty handle means that the bytes hold it.
    const uint8_t* data = m_handle.IsEmpty() ? m_bytes.data() : m_handle.GetData();
    const size_t size = m_handle.IsEmpty() ? m_bytes.size() : m_handle.GetSize();
    m_file = ConversationFile(data, size);
    if (m_file.IsEmpty())
    {
        QM_LOG(Error, u"Conversations: \"%ls\" is no readable conversation file", m_resref.c_str());
        return false;
    }
    return true;
}

// --- choosing and walking lines ------------------------------------------------------------------

bool CConversation::ChooseStartLine()
{
    // True only for a start line that belongs in the dialogue mode. False has two meanings, told
    // apart by m_startLine: it is -1 when nothing was found, and a line index when the start is an
    // ambient line.
    const ConversationWalk walk(*this);
    if (m_startStringId != -1)
    {
        // A start asked for by string id takes the first line carrying that id, whatever its type,
        // and without testing its conditions or earlier use. If no line carries it, m_startLine
        // keeps its value.
        for (int32_t line = 0, count = GetLineCount(); line < count; ++line)
            if (GetLineStringId(line) == static_cast<uint32_t>(m_startStringId))
            {
                m_startLine = line;
                break;
            }
    }
    else
    {
        FindFirstStartLine();
    }
    return m_startLine != -1 && !IsAmbientLine(m_startLine);
}

bool CConversation::FindFirstStartLine()
{
    for (uint32_t i = 0, count = m_file.GetStartCount(); i < count; ++i)
    {
        const int32_t line = m_file.GetStartAt(i);
        if (m_file.GetLineType(line) == ConversationFile::NpcLineType && IsLineAvailable(line))
        {
            // m_startLine is still -1 here, so ShowLine only searches: it follows the chain from
            // this line to one with something to show and records it. Success is read from
            // m_startLine, not from the result. Only the first available start is followed; if its
            // chain leads nowhere, later starts are not tried.
            ShowLine(line);
            break;
        }
    }
    return m_startLine != -1;
}

bool CConversation::Begin()
{
    const ConversationWalk walk(*this);
    // Owner and player are listed before the first line is shown, because an ambient first line
    // takes the player off the list again.
    m_playerId = m_env->GetPartyLeader();
    AddParticipant(m_ownerId);
    AddParticipant(m_playerId);
    if (m_startLine == -1)
        return false;
    return ShowLine(m_startLine);
}

bool CConversation::EnterDialogMode()
{
    // Without a player there is no mode to enter, and that counts as success. So does being in the
    // mode already, which lets ShowLineHead call this for each line it shows.
    if (m_inDialogMode || !m_env->HasPlayer())
        return true;
    GameModeDialogData::DialogueMode* mode = Mode();
    if (!mode)
        return false;
    // Set before the mode starts, so anything StartConversation calls back already sees the
    // conversation as being in the mode. The flag stays set when the start fails, and the
    // destructor then still ends the mode.
    m_inDialogMode = true;
    return mode->StartConversation();
}

bool CConversation::SetAmbientMode(bool ambient)
{
    GameModeDialogData::DialogueMode* mode = Mode();
    if (ambient)
    {
        if (mode)
            mode->DetachConversation(this);
        // The mode has let go of the conversation: ending it later must not end whatever
        // conversation the mode runs by then.
        m_inDialogMode = false;
    }
    else if (m_inDialogMode)
    {
        // Cleared before EndConversation, so a call that comes back here during the ending does
        // not end the mode a second time.
        m_inDialogMode = false;
        if (mode)
            mode->EndConversation();
    }
    return true;
}

bool CConversation::ShowLine(int32_t line)
{
    const ConversationWalk walk(*this);
    // A line passed over goes on to its replies and from them to the next line; the chain is a
    // loop rather than calls within calls, so that a long chain of hidden lines cannot exhaust the
    // stack before the skip limit ends it.
    int32_t current = line;
    for (;;)
    {
        bool passed = false;
        if (m_startLine == -1)
        {
            // While searching, an ambient line is accepted as the start even without text. Its
            // action and used marks wait until Begin shows it, so they do not happen twice.
            if (IsAmbientLine(current))
            {
                m_startLine = current;
                return true;
            }
            if (HasContent(current))
            {
                m_startLine = current;
                m_skipCount = 0;
                return true;
            }
            ++m_skipCount;
            passed = true;
        }
        else
        {
            bool result = false;
            if (!ShowLineHead(current, passed, result))
                return result;
        }

        // Marked before the walk goes on, so a once-only line that its own replies link back to is
        // already used up when it is tested again.
        MarkUsedThisGame(current);
        MarkUsedThisConversation(current);
        m_currentLine = current;
        if (!RunLineAction(current))
            return false;
        // An ambient conversation takes one line per call, even a line without text. Timing it and
        // asking for the next is the business of the ambient dialogues.
        if (m_ambient)
            return true;
        GameModeDialogData::DialogueMode* mode = Mode();
        if (mode)
            mode->SetCurrentNPCLine(current);
        if (!passed)
        {
            // The replies of the previous line are cleared as the new one appears; those of this
            // line are offered later, by GatherReplies.
            if (mode)
                mode->SetResponses({}, false);
            return true;
        }
        // Only a line passed over gets here. If it has replies with text, they are offered and the
        // walk stops; otherwise the loop continues with the line that follows.
        int32_t reply = GameModeDialogData::EndReply;
        if (!GatherOneLine(current, reply))
            return true;
        int32_t next = -1;
        if (!AdvanceOneStep(reply, next))
            return false;
        current = next;
    }
}

bool CConversation::ShowLineHead(int32_t line, bool& passed, bool& result)
{
    result = false;
    // Comes before the speaker is looked up: that search leaves out inactive creatures, so one
    // that this line switches on would not be found earlier.
    ApplyObjectSwitches(line, Phase::LineStart);
    const ObjectId speaker = GetLineSpeaker(line);
    AddParticipant(speaker);
    if (IsAmbientLine(line))
    {
        ReleaseParticipants(false);
        if (!m_ambient)
        {
            // Read before SetAmbientMode clears the flag. The ambient dialogues need to know
            // whether the dialogue mode had already loaded the voice-over event group.
            const bool wasInDialogMode = m_inDialogMode;
            RemoveParticipant(m_playerId);
            m_playerId = InvalidObjectId;
            m_ambient = true;
            SetAmbientMode(true);
            // From here the ambient dialogues own the conversation. The hand-over has to precede
            // PlayAmbientLine, which looks for a running dialogue of this owner.
            m_env->StartAmbientDialog(m_ownerId, this, wasInDialogMode);
        }
        if (HasLineText(line))
        {
            if (!m_env->PlayAmbientLine(m_ownerId, speaker, GetLineListener(line), line))
                return false;
            m_skipCount = 0;
        }
        else
        {
            ++m_skipCount;
            passed = true;
        }
        return true;
    }
    // There is no way back from ambient: once handed over, a line that needs the dialogue mode
    // ends the walk. Without a player such a line cannot be shown at all.
    if (m_ambient || !m_env->HasPlayer())
        return false;
    m_env->StopAmbientDialogs(speaker);
    if (IsHiddenLine(line) || !HasContent(line))
    {
        ++m_skipCount;
        passed = true;
        return true;
    }
    if (!EnterDialogMode())
        return false;
    if (GameModeDialogData::DialogueMode* mode = Mode())
        mode->ShowStatement(speaker, line);
    // The limit counts lines passed over in a row, so each line that is shown starts the count
    // afresh.
    m_skipCount = 0;
    return true;
}

bool CConversation::GatherReplies(int32_t npcLine)
{
    const ConversationWalk walk(*this);
    int32_t reply = GameModeDialogData::EndReply;
    if (!GatherOneLine(npcLine, reply))
        return true;
    int32_t next = -1;
    if (!AdvanceOneStep(reply, next))
        return false;
    return ShowLine(next);
}

bool CConversation::GatherOneLine(int32_t npcLine, int32_t& advanceReply)
{
    YDBase::YDDynArray<int32_t> replies;
    int32_t continueReply = GameModeDialogData::EndReply;
    for (const int32_t child : GetChildren(npcLine))
    {
        if (m_file.GetLineType(child) != ConversationFile::ReplyType || !IsLineAvailable(child))
            continue;
        // An empty reply is a "continue": it is never offered beside replies with text.
        if (!m_ambient && !HasLineText(child))
        {
            if (continueReply == GameModeDialogData::EndReply)
                continueReply = child;
            continue;
        }
        replies.Add(child);
    }
    bool continueFlag = false;
    GameModeDialogData::DialogueMode* mode = Mode();
    if (replies.Size() == 0)
    {
        if (!HasContent(npcLine))
        {
            if (mode)
                mode->SetLineTimer(0.0f);
            ++m_skipCount;
            advanceReply = continueReply;
            return true;
        }
        // With no reply at all this adds EndReply, so a line that was shown always has something
        // to answer it with.
        replies.Add(continueReply);
        continueFlag = IsTextOnlyLine(npcLine);
    }
    // The mode may be running without this conversation in it, so the replies are handed over only
    // when this one is in the mode.
    if (m_inDialogMode && mode)
        mode->SetResponses(replies, continueFlag);
    m_skipCount = 0;
    return false;
}

bool CConversation::Advance(int32_t reply)
{
    const ConversationWalk walk(*this);
    int32_t next = -1;
    if (!AdvanceOneStep(reply, next))
        return false;
    return ShowLine(next);
}

bool CConversation::AdvanceOneStep(int32_t reply, int32_t& nextLine)
{
    if (m_currentLine == -1)
        m_currentLine = m_startLine;
    if (m_currentLine == -1)
        return false;
    // The switches for the end of the line take effect before the next line's conditions are
    // tested, so those conditions see the creatures already switched.
    ApplyObjectSwitches(m_currentLine, Phase::LineEnd);
    int32_t taken = reply;
    if (taken < 0 && m_ambient)
    {
        // Nobody chooses in an ambient conversation, so the first available reply is taken, with
        // or without text. When there is none the conversation ends, even if the line links
        // directly to another spoken line.
        for (const int32_t child : GetChildren(m_currentLine))
            if (m_file.GetLineType(child) == ConversationFile::ReplyType && IsLineAvailable(child))
            {
                taken = child;
                break;
            }
        if (taken < 0)
            return false;
    }
    std::vector<int32_t> next;
    if (taken >= 0)
    {
        // A reply that is no line of the file ends the conversation.
        if (taken >= GetLineCount())
            return false;
        MarkUsedThisGame(taken);
        MarkUsedThisConversation(taken);
        // The reply's action runs before its children are tested, so a plot flag it sets can
        // already open or close the next line.
        if (!RunLineAction(taken))
            return false;
        next = GetChildren(taken);
    }
    else
    {
        // A negative reply outside ambient mode names no line: the walk goes straight from the
        // current line to a spoken line among its children.
        next = GetChildren(m_currentLine);
    }
    nextLine = FindStartLine(next);
    return nextLine != -1;
}

int32_t CConversation::FindStartLine(const std::vector<int32_t>& lines)
{
    // The order in the file is the priority. The search stops at the first match, so the condition
    // scripts of later lines do not run.
    for (const int32_t line : lines)
        if (m_file.GetLineType(line) == ConversationFile::NpcLineType && IsLineAvailable(line))
            return line;
    return -1;
}

std::vector<int32_t> CConversation::GetChildren(int32_t line) const
{
    std::vector<int32_t> children;
    const uint32_t count = m_file.GetChildCount(line);
    children.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        children.push_back(m_file.GetChildAt(line, i));
    return children;
}

bool CConversation::HasContent(int32_t line) const
{
    return !IsHiddenLine(line) && (HasLineText(line) || HasCutsceneReference(line));
}

// --- availability and actions --------------------------------------------------------------------

bool CConversation::IsLineAvailable(int32_t line)
{
    // An index that names no line of the file is never available.
    if (line < 0 || line >= GetLineCount())
        return false;
    // Every test runs, the condition script too: scripts may count on being asked.
    const bool underLimit = m_skipCount < MaxSkippedLines;
    const bool script = CheckConditionScript(line);
    const bool plot = CheckPlotCondition(line);
    const bool unusedInGame = !WasUsedThisGame(line);
    const bool unusedHere = !WasUsedThisConversation(line);
    // Once m_skipCount reaches MaxSkippedLines no line is available any more. That is what ends
    // ShowLine's loop when hidden lines link in a circle.
    return underLimit && script && plot && unusedInGame && unusedHere;
}

bool CConversation::CheckConditionScript(int32_t line)
{
    const ConversationFile::Action condition = m_file.GetCondition(line);
    // The globals are set even for a line without a script, so the previous line's parameter does
    // not linger.
    m_env->SetConversationGlobals(condition.parameter, IsAmbientLine(line));
    if (condition.script.IsEmpty())
        return true;
    bool gaveInt = false;
    int32_t result = 0;
    const bool ran = m_env->RunScript(condition.script, m_ownerId, gaveInt, result);
    // The script must run, hand back an integer, and that integer must not be zero. One that
    // returns nothing closes the line.
    return ran && gaveInt && result != 0;
}

bool CConversation::CheckPlotCondition(int32_t line)
{
    const ConversationFile::Action condition = m_file.GetCondition(line);
    if (condition.plot.IsEmpty())
        return true;
    PlotManager* plots = m_env->GetPlotManager();
    if (!plots)
        return false;
    // Compared with the condition's value rather than tested for being set, so a line can also
    // require that a flag is off.
    return plots->GetPlotFlag(condition.plot, condition.flag, true, m_ownerId) == condition.value;
}

bool CConversation::WasUsedThisGame(int32_t line)
{
    // The game-wide memory is keyed by string id, not by line index: lines with the same string id
    // share one mark, across conversations too. Once per game and once per conversation are two
    // values of one field, so a line is never both.
    return m_file.GetInt(line, ConversationFile::OnceLabel, 0) == OncePerGame &&
           m_env->WasLineUsed(GetLineStringId(line));
}

bool CConversation::WasUsedThisConversation(int32_t line) const
{
    return m_file.GetInt(line, ConversationFile::OnceLabel, 0) == OncePerConversation &&
           std::find(m_onceLines.begin(), m_onceLines.end(), line) != m_onceLines.end();
}

void CConversation::MarkUsedThisGame(int32_t line)
{
    if (m_file.GetInt(line, ConversationFile::OnceLabel, 0) == OncePerGame)
        m_env->MarkLineUsed(GetLineStringId(line));
}

void CConversation::MarkUsedThisConversation(int32_t line)
{
    if (m_file.GetInt(line, ConversationFile::OnceLabel, 0) == OncePerConversation && !WasUsedThisConversation(line))
        m_onceLines.Add(line);
}

bool CConversation::RunAction(const ConversationFile::Action& action)
{
    // Unlike a condition, an action is told whether the conversation as a whole is ambient, not
    // whether the single line is.
    m_env->SetConversationGlobals(action.parameter, m_ambient);
    bool result = true;
    if (!action.script.IsEmpty())
    {
        bool gaveInt = false;
        int32_t value = 0;
        result = m_env->RunScript(action.script, m_ownerId, gaveInt, value);
    }
    // The plot flag is set even when the script failed, and after it, so the script still sees the
    // old value. The script's failure is still what gets returned.
    if (!action.plot.IsEmpty())
    {
        PlotManager* plots = m_env->GetPlotManager();
        if (!plots)
            return false;
        plots->SetPlotFlag(action.plot, action.flag, action.value, true, m_ownerId);
    }
    return result;
}

void CConversation::ApplyObjectSwitches(int32_t line, Phase phase)
{
    for (uint32_t i = 0, count = m_file.GetSwitchCount(line); i < count; ++i)
    {
        YDString tag;
        int32_t mode = 0;
        if (!m_file.GetSwitchAt(line, i, tag, mode))
            continue;
        const bool atStart = mode == ActivateAtStart || mode == DeactivateAtStart;
        const bool atEnd = mode == ActivateAtEnd || mode == DeactivateAtEnd;
        // A switch whose mode is none of the four known values matches neither phase and does
        // nothing.
        if ((phase == Phase::LineStart && !atStart) || (phase == Phase::LineEnd && !atEnd))
            continue;
        // Inactive creatures are included here, since one that is to be switched on could not be
        // found otherwise.
        const ObjectId object = ResolveSpeakerTag(tag, m_ownerId, true);
        if (object != InvalidObjectId && m_env->IsCreature(object))
            m_env->SetActive(object, mode == ActivateAtStart || mode == ActivateAtEnd);
    }
}

// --- speakers and voice-over ---------------------------------------------------------------------

ObjectId CConversation::ResolveSpeakerTag(const YDString& tag, ObjectId ownerId, bool includeInactive,
                                          int32_t memberIndex)
{
    // The reserved words come first, then party members, then the nearest object with the tag.
    // Callers replace an invalid result with their own default.
    if (tag == YDString(u"OWNER"))
        return ownerId;
    if (tag == YDString(u"PLAYER"))
        return m_env->GetPartyLeader();
    if (tag.Length() >= HenchMinLength && tag.HeadEquals(u"HENCH", 5))
    {
        const std::vector<ObjectId> members = m_env->GetPartyMembers();
        if (tag[5] == u':')
        {
            const YDString wanted = tag.Mid(6);
            // The leader is never a henchman.
            for (size_t i = 1; i < members.size(); ++i)
                if (m_env->GetTag(members[i]) == wanted)
                    return members[i];
            return InvalidObjectId;
        }
        // A member index given by the caller overrides the number in the tag.
        int64_t index = memberIndex;
        if (memberIndex < 0)
        {
            // At most nine digits: a longer run of digits cannot name a member anyway.
            index = 0;
            // "HENCHMAN_12" has its first digit at index 9 and gives 12; "HENCHMAN_2x" stops at
            // the x and gives 2. Without a digit at that place the index stays 0, the first
            // member.
            for (size_t i = HenchNumberStart; i < tag.Length() && i < HenchNumberStart + HenchMaxDigits; ++i)
            {
                if (tag[i] < u'0' || tag[i] > u'9')
                    break;
                index = index * 10 + (tag[i] - u'0');
            }
        }
        if (index < 0 || index >= static_cast<int64_t>(members.size()))
            return InvalidObjectId;
        const ObjectId member = members[static_cast<size_t>(index)];
        return member == ownerId ? InvalidObjectId : member;
    }
    // The search needs a creature to measure from. An owner that is none is replaced by the party
    // leader, and without a leader nothing is found.
    ObjectId from = m_env->IsCreature(ownerId) ? ownerId : m_env->GetPartyLeader();
    if (from == InvalidObjectId)
        return InvalidObjectId;
    return m_env->FindNearestByTag(from, tag, includeInactive);
}

ObjectId CConversation::GetLineSpeaker(int32_t line)
{
    const ObjectId speaker = ResolveSpeakerTag(GetSpeakerTag(line), m_ownerId, false);
    return speaker == InvalidObjectId ? m_ownerId : speaker;
}

ObjectId CConversation::GetLineListener(int32_t line)
{
    const ObjectId listener =
        ResolveSpeakerTag(m_file.GetString(line, ConversationFile::ListenerLabel), m_ownerId, false);
    return listener == InvalidObjectId ? m_listenerId : listener;
}

YDString CConversation::GetLineTextString(int32_t line) const
{
    const TlkString text = m_file.GetText(line);
    return text.HasText() ? text.GetText() : YDString();
}

bool CConversation::HasLineText(int32_t line) const
{
    const TlkString text = m_file.GetText(line);
    // A string id alone counts as text, whether or not it resolves to any. So this can be true for
    // a line whose GetLineTextString is empty.
    return text.GetStringId() != TlkString::NoStringId || text.IsNonEmpty();
}

bool CConversation::HasCutsceneReference(int32_t line) const
{
    GFF4StructView target;
    return m_file.GetCutsceneReference(line, target) != 0;
}

bool CConversation::IsPlainFolder(const YDString& folder)
{
    // The folder becomes part of a file path, so it has to stay below the place it is appended to:
    // not empty, no leading slash, no colon and no ".." step.
    if (folder.IsEmpty() || folder[0] == u'/' || folder[0] == u'\\')
        return false;
    size_t start = 0;
    // Runs one past the end so that the last step is checked too. In "a/../b" the slash at index 4
    // closes the step begun at 2, whose two dots reject the folder; "a..b" passes.
    for (size_t i = 0; i <= folder.Length(); ++i)
    {
        if (i < folder.Length() && folder[i] == u':')
            return false;
        if (i == folder.Length() || folder[i] == u'/' || folder[i] == u'\\')
        {
            if (i - start == 2 && folder[start] == u'.' && folder[start + 1] == u'.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

bool CConversation::GetVoiceOverPath(uint32_t stringId, const YDString& folder, YDString& path, YDString& name)
{
    if (!IsPlainFolder(folder))
    {
        QM_LOG(Error, u"Conversations: \"%ls\" names the voice-over folder \"%ls\", which is no plain relative folder; "
                        u"no voice-over",
               m_resref.c_str(), folder.c_str());
        return false;
    }
    const YDString base = YDString::Formatted(u"%ls/VO/%u", folder.c_str(), stringId);
    const ObjectId leader = m_env->GetPartyLeader();
    // The female recording is used only if it exists; otherwise the name falls back to "_m", which
    // is not checked. For folder "abc" and id 1234 that gives the path "abc/VO/1234_m" and the
    // name "1234_m".
    const bool female = leader != InvalidObjectId && m_env->IsFemale(leader) && m_env->HasVoiceOver(base + u"_f");
    const YDString suffix(female ? u"_f" : u"_m");
    path = base + suffix;
    name = YDString::Formatted(u"%u", stringId) + suffix;
    return true;
}

// For a voice-over given by name: no gender suffix is added, and the facial animation goes by the
// same name. On failure the outputs are left untouched.
bool CConversation::GetVoiceOverPath(const YDString& voiceOverName, YDString& path, YDString& facialAnimation)
{
    const YDString folder = GetVoiceOverFolder();
    if (voiceOverName.IsEmpty() || !IsPlainFolder(folder))
        return false;
    path = folder + u"/VO/" + voiceOverName;
    facialAnimation = voiceOverName;
    return true;
}

// --- participants --------------------------------------------------------------------------------

ConversationParticipant* CConversation::FindParticipant(ObjectId object)
{
    for (ConversationParticipant& participant : m_participants)
        if (participant.id == object)
            return &participant;
    return nullptr;
}

bool CConversation::IsParticipant(ObjectId object) const
{
    if (m_destroying)
        return false;
    return std::any_of(m_participants.begin(), m_participants.end(),
                       [object](const ConversationParticipant& p) { return p.id == object; });
}

// A participant is held in this order: active and in the world, then (for a creature) the module
// hears of it before its movement, head and commands stop and its weapons are put away.
void CConversation::Environment::PrepareCreature(ObjectId object)
{
    SetActive(object, true);
    AddToWorld(object);
    if (!IsCreature(object))
    {
        ClearCommands(object);
        return;
    }
    PostParticipantEvent(object);
    StopMovement(object);
    StopHeadTracking(object);
    ClearCommands(object);
    // The appearance is rebuilt only when weapons were really put away.
    if (StowWeapons(object))
        ReapplyAppearance(object);
}

void CConversation::Environment::RestoreCreature(ObjectId object, int32_t ambientPattern)
{
    if (!IsCreature(object))
        return;
    if (ambientPattern > 0)
        SetAmbientPattern(object, ambientPattern);
    const bool partyMember = IsPartyMember(object);
    if (HasAnimationObject(object))
        StandFree(object, partyMember);
    // Creatures with an ambient life resume it and get a frame update at once. Party members and
    // all others play the release animation instead.
    if (TakesPartInAmbientLife(object) && !partyMember)
    {
        PostAmbientResume(object);
        RunFrameUpdate(object);
    }
    else
    {
        PlayReleaseAnimation(object);
    }
    SyncAnimationObject(object);
    ResumeCreature(object);
}

// Only lists the object; TakeParticipant is what holds it. Adding a listed object again clears its
// release mark, which keeps it from the next purge.
void CConversation::AddParticipant(ObjectId object)
{
    if (object == InvalidObjectId)
        return;
    if (ConversationParticipant* existing = FindParticipant(object))
    {
        existing->releaseMark = false;
        return;
    }
    ConversationParticipant participant;
    participant.id = object;
    m_participants.Add(participant);
}

bool CConversation::TakeParticipant(ObjectId object)
{
    AddParticipant(object);
    ConversationParticipant* participant = FindParticipant(object);
    if (participant && !participant->taken)
    {
        // Ambient dialogues are stopped before the creature is prepared, so that none still drives
        // it while it is held.
        m_env->StopAmbientDialogs(object);
        m_env->PrepareCreature(object);
        // The environment may have called back into the list: look the record up again.
        participant = FindParticipant(object);
        if (participant)
        {
            participant->pose = -1;
            participant->poseTime = 0.0f;
            participant->ambientPattern = -1;
            participant->releaseMark = false;
            participant->taken = true;
        }
    }
    return true;
}

void CConversation::MarkParticipantForRelease(ObjectId object)
{
    if (ConversationParticipant* participant = FindParticipant(object))
        participant->releaseMark = true;
}

bool CConversation::ReleaseParticipant(ObjectId object)
{
    ConversationParticipant* participant = FindParticipant(object);
    if (!participant || !participant->taken)
        return false;
    // Copied first, because restoring the creature may call back and change the list the record
    // lives in.
    const int32_t pattern = participant->ambientPattern;
    m_env->RestoreCreature(object, pattern);
    if ((participant = FindParticipant(object)) != nullptr)
    {
        participant->pose = -1;
        participant->poseTime = 0.0f;
        participant->ambientPattern = -1;
        participant->taken = false;
        // The record stays listed but marked, so the next purge drops it unless the object is
        // added again before then.
        participant->releaseMark = true;
    }
    return true;
}

bool CConversation::ReleaseParticipants(bool onlyMarked)
{
    // The ids are collected first, since releasing a creature may change the list during the loop.
    std::vector<ObjectId> ids;
    for (const ConversationParticipant& participant : m_participants)
        if (!onlyMarked || participant.releaseMark)
            ids.push_back(participant.id);
    bool all = true;
    // The release stands before the && so that one failure does not keep the rest from being
    // released. The result is true only if each of them was really held; an empty list gives true.
    for (const ObjectId id : ids)
        all = ReleaseParticipant(id) && all;
    return all;
}

void CConversation::PurgeMarkedParticipants()
{
    // Released before being dropped: without its record a held creature could no longer be given
    // back.
    ReleaseParticipants(true);
    YDBase::YDDynArray<ConversationParticipant> kept;
    for (const ConversationParticipant& participant : m_participants)
        if (!participant.releaseMark)
            kept.Add(participant);
    m_participants = kept;
}

void CConversation::RemoveParticipant(ObjectId object)
{
    // The object is released if held and leaves the list whatever its mark says.
    ReleaseParticipant(object);
    YDBase::YDDynArray<ConversationParticipant> kept;
    for (const ConversationParticipant& participant : m_participants)
        if (participant.id != object)
            kept.Add(participant);
    m_participants = kept;
}

void CConversation::RemoveCorpseEffects()
{
    m_env->RemoveCorpseEffects();
}

// --- the payload of the dialogue mode ------------------------------------------------------------

GameModeDialogData* GameModeDialogData::CreateForConversation(ObjectId ownerId, ObjectId listenerId,
                                                              const YDString& name, int32_t slideShow)
{
    // If Open fails, the conversation is destroyed on return and the caller gets null. Otherwise
    // it moves into the new payload, which the caller has to take over.
    auto conversation = std::make_unique<CConversation>();
    if (!conversation->Open(ownerId, listenerId, name))
        return nullptr;
    return new GameModeDialogData(slideShow, std::move(conversation));
}
