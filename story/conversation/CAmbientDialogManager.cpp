/*
 * Runs the ambient dialogues from a table keyed by owner and reaches the game through m_env.
 * StartDialog enters a conversation, PlayLine requests the files of a line and plays it once they
 * have finished loading, and Update waits for the line to end and then advances the conversation.
 * StopDialog is the one place that takes an entry out. A conversation's scripts or end action can
 * change the table during many of these calls, so dialogues are looked up again afterwards instead
 * of being trusted by pointer. Saved dialogues are queued by LoadState and restarted by Update.
 */
#include "story/conversation/CAmbientDialogManager.h"

#include "base/log/Log.h"
#include "base/math/Vector3f.h"
#include "client/module/ModuleAmbientDialogs.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/tlk/TlkString.h"
#include "story/conversation/CConversation.h"

#include <string_view>

namespace
{
using YDBase::YDString;

// The type that marks the structs of the saved list; DeclareSaveStructs defines their fields.
constexpr uint32_t AmbientStructType = YDBase::FourCC("AMBD");

// Not owned. While it is null, GetInstance answers with the manager kept for the process.
CAmbientDialogManager* g_installed = nullptr;

// Resource names and event groups are looked up by name: a folder that is no plain name asks for
// nothing.
bool HasPlainFolder(const CConversation& conversation)
{
    const YDString folder = conversation.GetVoiceOverFolder();
    return !folder.IsEmpty() && CConversation::IsPlainFolder(folder);
}

// A saved name that could open a conversation: a plain resource name, no path.
bool IsPlainResourceName(const YDString& name)
{
    if (name.IsEmpty())
        return false;
    // Separators and colons are refused here and a double dot below. So "a.b" passes, while "a/b",
    // "c:a" and "a..b" do not.
    for (const char16_t c : std::u16string_view(name.c_str()))
        if (c == u'/' || c == u'\\' || c == u':')
            return false;
    return name.Find(u"..") < 0;
}
}

AmbientDialog::AmbientDialog() = default;
AmbientDialog::~AmbientDialog() = default;

// The environment is not owned and must outlive the manager, since the destructor still calls it
// while stopping dialogues.
CAmbientDialogManager::CAmbientDialogManager(Environment* environment)
    : m_env(environment ? environment : &RunningGame())
{
}

CAmbientDialogManager::~CAmbientDialogManager()
{
    // Whatever still runs ends quietly with the manager.
    StopDialogs(InvalidObjectId, true, true);
    // Saved dialogues that still wait for their restart are dropped unopened.
    m_restart.Clear();
    DestroyRetired();
    if (g_installed == this)
        g_installed = nullptr;
}

CAmbientDialogManager* CAmbientDialogManager::GetInstance()
{
    if (g_installed)
        return g_installed;
    // Kept for the process: its dialogues end where the program stops them, not in the
    // destruction of statics after the game has gone.
    static CAmbientDialogManager* process = new CAmbientDialogManager();
    return process;
}

void CAmbientDialogManager::SetInstance(CAmbientDialogManager* manager)
{
    g_installed = manager;
}

// --- the table -------------------------------------------------------------------------------------

AmbientDialog* CAmbientDialogManager::Find(ObjectId owner) const
{
    // The table holds pointers, so a hit gives the address of a slot; an absent owner gives null.
    AmbientDialog* const* found = m_dialogs.Find(owner);
    return found ? *found : nullptr;
}

const AmbientDialog* CAmbientDialogManager::FindDialog(ObjectId owner) const
{
    return Find(owner);
}

std::vector<ObjectId> CAmbientDialogManager::GetOwners() const
{
    std::vector<ObjectId> owners;
    for (const auto& entry : m_dialogs)
        owners.push_back(entry.key);
    return owners;
}

bool CAmbientDialogManager::IsRetired(const CConversation* conversation) const
{
    // Only addresses are compared, so the question can be asked without touching the conversation.
    for (const auto& retired : m_retired)
        if (retired.get() == conversation)
            return true;
    return false;
}

void CAmbientDialogManager::DestroyRetired()
{
    // Taken out first: an end action may retire more.
    std::vector<std::unique_ptr<CConversation>> ending;
    // A conversation that is still walking stays in the list and is tried again at the next call.
    // Update makes one each frame, even while paused.
    for (auto& retired : m_retired)
        if (retired && !retired->IsWalking())
            ending.push_back(std::move(retired));
    std::erase_if(m_retired, [](const auto& retired) { return !retired; });
    ending.clear();
}

bool CAmbientDialogManager::IsRegistered(const CConversation* conversation) const
{
    for (const auto& entry : m_dialogs)
        if (entry.value && entry.value->conversation.get() == conversation)
            return true;
    return false;
}

// Takes ownership of the conversation at once and replaces whatever the owner was running. The new
// dialogue has no line yet; PlayLine gives it one.
void CAmbientDialogManager::StartDialog(ObjectId owner, CConversation* conversation, bool eventGroupLoaded)
{
    auto dialog = std::make_unique<AmbientDialog>();
    dialog->owner = owner;
    dialog->conversation.reset(conversation);
    // This also ends dialogues of other owners in which this one takes part.
    StopDialogs(owner, false, false);
    // The stopped conversation's end action may have started another dialogue for the owner.
    while (Find(owner))
        StopDialog(owner, false);
    // Read after the stops. PrepareLine compares these times to decide which of two dialogues
    // keeps a speaker.
    dialog->startTime = m_env->GetWorldTime();
    dialog->eventGroupLoaded = eventGroupLoaded;
    // The table now holds the only pointer to the dialogue, and StopDialog deletes it. The loop
    // above made sure that the owner's place is free, so no entry is overwritten.
    m_dialogs.Insert(owner, dialog.release());
}

// --- lines -------------------------------------------------------------------------------------

bool CAmbientDialogManager::PlayLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line)
{
    if (!Find(owner) || !PrepareLine(owner, speaker, listener, line))
        return false;
    // Looked up again because preparing may have stopped dialogues. If the files are not there
    // yet, the line stays prepared and UpdateDialog plays it later.
    if (AmbientDialog* dialog = Find(owner); dialog && IsReady(*dialog))
        PlayPreparedLine(*dialog);
    return true;
}

bool CAmbientDialogManager::IsWithinHearing(ObjectId speaker)
{
    ObjectId speakerArea = InvalidObjectId;
    ObjectId playerArea = InvalidObjectId;
    Math::Vector3f speakerAt;
    Math::Vector3f playerAt;
    const ObjectId player = m_env->GetPlayerCreature();
    // An unknown speaker or player counts as out of hearing.
    if (speaker == InvalidObjectId || !m_env->GetCreaturePlace(speaker, speakerArea, speakerAt) ||
        player == InvalidObjectId || !m_env->GetCreaturePlace(player, playerArea, playerAt))
        return false;
    if (speakerArea != playerArea)
        return false;
    const Math::Vector3f d = speakerAt - playerAt;
    // Squares are compared, which spares the root; a speaker at exactly the hearing distance is
    // still heard.
    return d.x * d.x + d.y * d.y + d.z * d.z <= HearingDistance * HearingDistance;
}

// Settles who may use the speaker, then requests the files of the line. False means that the line
// cannot be spoken. True can also mean that nothing was prepared, when there is no conversation or
// the speaker is out of hearing; the dialogue then goes on without showing the line.
bool CAmbientDialogManager::PrepareLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line)
{
    if (m_env->IsHeldByDialogueMode(speaker))
        return false;
    // One speaker, one dialogue: the older one gives way, a newer or equal one keeps it.
    const AmbientDialog* mine = Find(owner);
    // Both values are copied now, because stopping another dialogue below may delete the one that
    // `mine` points to.
    const CConversation* ownConversation = mine->conversation.get();
    const double startTime = mine->startTime;
    std::vector<std::pair<ObjectId, AmbientDialog*>> others;
    for (const auto& entry : m_dialogs)
        if (entry.value && entry.key != owner)
            others.emplace_back(entry.key, entry.value);
    for (const auto& [otherOwner, other] : others)
    {
        // An earlier stop in this loop may have deleted this dialogue. Its pointer is only
        // compared with the table until it is known to be current.
        if (Find(otherOwner) != other)
            continue;
        const bool holds = otherOwner == speaker || (other->conversation && other->conversation->IsParticipant(speaker));
        if (!holds)
            continue;
        // With this dialogue started at 12.0, one from 10.0 is stopped, while one from 12.0 or
        // 15.0 keeps the speaker and this line is refused.
        if (other->startTime < startTime)
            StopDialog(otherOwner, true);
        else
            return false;
    }
    // The stopped dialogues' end actions may have ended this one too.
    AmbientDialog* found = Find(owner);
    if (!found || found->conversation.get() != ownConversation)
        return false;
    AmbientDialog& dialog = *found;
    if (!dialog.conversation)
        return true;
    if (!IsWithinHearing(speaker))
        return true;

    dialog.speaker = speaker;
    dialog.listener = listener;
    dialog.line = line;
    CConversation& conversation = *dialog.conversation;
    const uint32_t stringId = conversation.GetLineStringId(line);
    // The previous line's files are let go first, so a line without a string or folder does not
    // wait for or use old ones.
    dialog.lipSync.Release();
    dialog.eventProject.Release();
    // String id 1234 asks for "1234_m.fxe". Without a string the handle stays empty, which counts
    // as finished.
    if (stringId != TlkString::NoStringId)
        dialog.lipSync = m_env->RequestResource(YDString::Formatted(u"%u_m.fxe", stringId));
    // Requested only while the group is not loaded; PlayPreparedLine loads it when the line
    // begins.
    if (!dialog.eventGroupLoaded && HasPlainFolder(conversation))
        dialog.eventProject = m_env->RequestResource(conversation.GetVoiceOverFolder() + u".fev");
    dialog.prepared = true;
    return true;
}

bool CAmbientDialogManager::IsReady(const AmbientDialog& dialog) const
{
    return dialog.IsReady([this](const YDResMan::ResourceHandle& handle) { return m_env->IsResourceFinished(handle); });
}

// Starts the voice, text, animation and looks of the prepared line. False only means that its
// files are not finished yet.
bool CAmbientDialogManager::PlayPreparedLine(AmbientDialog& dialog)
{
    if (!IsReady(dialog))
        return false;
    // Set before the early return below, so a line whose speaker has gone still runs out its time
    // and the conversation can advance.
    dialog.lineTimer = LineSeconds;
    dialog.prepared = false;
    ObjectId area = InvalidObjectId;
    Math::Vector3f position;
    const ObjectId speaker = dialog.speaker;
    if (speaker == InvalidObjectId || !dialog.conversation || !m_env->GetCreaturePlace(speaker, area, position))
        return true;
    CConversation& conversation = *dialog.conversation;
    const int32_t line = dialog.line;
    const YDString folder = conversation.GetVoiceOverFolder();
    if (!dialog.eventGroupLoaded && HasPlainFolder(conversation))
    {
        m_env->LoadEventGroup(folder);
        // Remembered for the later lines, which then skip the load, and for StopDialog, which
        // unloads the group.
        dialog.eventGroupLoaded = true;
    }
    YDString path;
    YDString name;
    const uint32_t stringId = conversation.GetLineStringId(line);
    // GetVoiceOverPath supplies the path and name used below; a line without a string is not even
    // asked for one.
    const bool hasVoice = stringId != TlkString::NoStringId && conversation.GetVoiceOverPath(stringId, folder, path, name);
    if (hasVoice && !conversation.IsTextOnlyLine(line))
    {
        if (!dialog.lipSync.IsEmpty())
            m_env->AddLipSync(name, dialog.lipSync);
        // A voiced line gets its own time only if the voice really started; otherwise LineSeconds
        // stays in force.
        if (m_env->PlayVoiceOver(speaker, conversation, name, path))
            dialog.lineTimer = VoicedLineSeconds;
    }
    // Asked after the voice was tried, so the text appears when no voice is heard, or next to it
    // when the subtitle level is above SubtitlesWithVoice.
    if (!m_env->IsVoiceActive(speaker) || m_env->GetSubtitlesLevel() > SubtitlesWithVoice)
    {
        // The old text is removed first, since the dialogue remembers only one floaty.
        if (dialog.floaty != -1)
            m_env->DestroyFloaty(dialog.floaty);
        dialog.floaty = m_env->CreateFloaty(speaker, conversation.GetLineTextString(line), FloatyKind, FloatyColour, 0.0f);
    }
    if (const int32_t animation = conversation.GetSpeakerAnimation(line); animation != -1)
        m_env->PlayAnimation(speaker, animation);
    // Kept for UpdateDialog, which plays the end animation when the line is over.
    dialog.endAnimation = conversation.GetEndAnimationFlag(line);
    if (dialog.listener != speaker && dialog.listener != InvalidObjectId)
    {
        m_env->LookAt(speaker, dialog.listener);
        m_env->LookAt(dialog.listener, speaker);
    }
    return true;
}

// --- the frame ---------------------------------------------------------------------------------

void CAmbientDialogManager::SuspendLines()
{
    // With no time left, a line that was already playing is over at the first running frame unless
    // its voice still sounds. A prepared line is unaffected, as it gets its time when it starts.
    for (auto& entry : m_dialogs)
        if (entry.value)
            entry.value->lineTimer = 0.0f;
}

void CAmbientDialogManager::Update(float seconds)
{
    DestroyRetired();
    if (m_env->IsPaused() || !m_env->IsPlayMode())
    {
        // Done once on entering the pause, not on every paused frame. No time is counted and no
        // saved dialogue restarts until play resumes.
        if (!m_suspended)
            SuspendLines();
        m_suspended = true;
        return;
    }
    m_suspended = false;

    // A line's end may start, stop or replace any dialogue: walk a copy and handle only what is
    // still in the table.
    std::vector<std::pair<ObjectId, AmbientDialog*>> copy;
    copy.reserve(static_cast<size_t>(m_dialogs.Size()));
    for (const auto& entry : m_dialogs)
        copy.emplace_back(entry.key, entry.value);
    for (const auto& [owner, dialog] : copy)
        if (dialog && Find(owner) == dialog)
            UpdateDialog(owner, *dialog, seconds);

    while (!m_restart.IsEmpty())
    {
        // First, then last, then second to last: the last entry takes the first one's place.
        const RestartEntry entry = m_restart[0];
        // The entry was copied first, since removal overwrites its slot. With A, B, C, D queued,
        // the restarts come in the order A, D, C, B.
        m_restart.RemoveAtSwap(0);
        RestartSaved(entry);
    }
}

void CAmbientDialogManager::UpdateDialog(ObjectId owner, AmbientDialog& dialog, float seconds)
{
    // While its files load, a line uses up no time; its timer is set only when it plays.
    if (dialog.prepared)
    {
        if (IsReady(dialog) && !PlayPreparedLine(dialog))
            StopDialog(owner, false);
        return;
    }
    // With 0.10 seconds left, a frame of 0.04 leaves 0.06 and the line stays.
    dialog.lineTimer -= seconds;
    if (dialog.lineTimer > 0.0f)
        return;
    // A voice longer than the timer holds the line, so speech is not cut off by the next one.
    if (dialog.speaker != InvalidObjectId && m_env->IsVoiceActive(dialog.speaker) &&
        !m_env->IsVoiceFinished(dialog.speaker))
        return;
    if (dialog.floaty != -1)
    {
        m_env->DestroyFloaty(dialog.floaty);
        dialog.floaty = -1;
    }
    if (dialog.endAnimation && dialog.speaker != InvalidObjectId)
        m_env->PlayAnimation(dialog.speaker, EndAnimation);
    dialog.endAnimation = false;
    // Taken before Advance, whose scripts may delete the dialogue. From there on the code uses
    // only the owner and this address, no longer the `dialog` reference.
    CConversation* conversation = dialog.conversation.get();
    const bool advanced = conversation && conversation->Advance(-1);
    // The conversation's scripts may have ended the dialogue already.
    const AmbientDialog* still = Find(owner);
    // A dialogue that could not advance is over. The comparison keeps a new one, started for the
    // same owner in the meantime, from being stopped in its place.
    if (!advanced && still && still->conversation.get() == conversation)
        StopDialog(owner, false);
}

void CAmbientDialogManager::RestartSaved(const RestartEntry& entry)
{
    // The name comes from a save, so it is checked before it is used to open a resource.
    if (!IsPlainResourceName(entry.conversation))
    {
        QM_LOG(Error, u"Ambient dialogue: the saved dialogue of %u names no conversation (\"%ls\"); dropped",
               entry.owner, entry.conversation.c_str());
        return;
    }
    std::unique_ptr<CConversation> conversation = m_env->CreateConversation();
    if (!conversation || !conversation->Open(entry.owner, entry.listener, entry.conversation))
    {
        QM_LOG(Error, u"Ambient dialogue: \"%ls\" of %u did not open; dropped", entry.conversation.c_str(), entry.owner);
        return;
    }
    // The saved string id is handed over before the start line is chosen, so that the choice can
    // take it into account.
    conversation->SetStartStringId(entry.stringId);
    conversation->ChooseStartLine();
    // Beginning it at its ambient line hands it to StartDialog; one that never gets there belongs
    // to nobody and ends here. Once handed over, the manager keeps it whatever Begin answers.
    CConversation* begun = conversation.get();
    const bool began = begun->Begin();
    // StartDialog may already have taken the conversation during Begin. If it is in the table or
    // retired, this pointer must give it up, or it would be deleted twice.
    if (IsRegistered(begun) || IsRetired(begun))
        (void)conversation.release();
    else if (!began)
        QM_LOG(Error, u"Ambient dialogue: \"%ls\" of %u did not begin; dropped", entry.conversation.c_str(), entry.owner);
}

// --- stopping ----------------------------------------------------------------------------------

void CAmbientDialogManager::StopDialog(ObjectId owner, bool skipped)
{
    // An owner without a dialogue is no error; callers may stop one that a nested call has already
    // ended.
    AmbientDialog* dialog = Find(owner);
    if (!dialog)
        return;
    if (dialog->floaty != -1)
        m_env->DestroyFloaty(dialog->floaty);
    dialog->floaty = -1;
    if (dialog->speaker != InvalidObjectId)
        m_env->StopVoice(dialog->speaker, skipped);
    // The folder and the listener are read from the conversation, so the unloading and the looks
    // are settled before it is moved out.
    CConversation* conversation = dialog->conversation.get();
    // Only a group that was loaded for this conversation is let go: another user's count stays.
    if (dialog->eventGroupLoaded && conversation && HasPlainFolder(*conversation))
        m_env->UnloadEventGroup(conversation->GetVoiceOverFolder());
    m_env->LookAt(owner, InvalidObjectId);
    if (conversation && conversation->GetListenerId() != InvalidObjectId)
        m_env->LookAt(conversation->GetListenerId(), InvalidObjectId);
    // Out of the table before the conversation goes: its end action may stop dialogues again.
    m_dialogs.Remove(owner);
    std::unique_ptr<CConversation> ending = std::move(dialog->conversation);
    delete dialog;
    // A conversation that is still walking is not destroyed here but kept for DestroyRetired to
    // remove once it has finished.
    if (ending && ending->IsWalking())
        m_retired.push_back(std::move(ending));
    else
        ending.reset();
}

void CAmbientDialogManager::StopDialogs(ObjectId object, bool all, bool skipped)
{
    // Each stop destroys a conversation whose end action may stop dialogues in turn: walk a copy
    // of the owners and look each one up again.
    const std::vector<ObjectId> owners = GetOwners();
    for (const ObjectId owner : owners)
    {
        const AmbientDialog* dialog = Find(owner);
        if (!dialog)
            continue;
        // An object's dialogues are those it owns and those whose conversation it takes part in.
        if (all || owner == object || (dialog->conversation && dialog->conversation->IsParticipant(object)))
            StopDialog(owner, skipped);
    }
}

// --- the module's save -----------------------------------------------------------------------

bool CAmbientDialogManager::DeclareSaveStructs(GFF4StructDefinition& module, GFF4Document& document)
{
    GFF4StructDefinition ambient(AmbientStructType);
    ambient.AddField(OwnerLabel, GFF4::UInt32);
    ambient.AddField(SpeakerLabel, GFF4::UInt32);
    ambient.AddField(ConversationLabel, GFF4::String);
    ambient.AddField(StringIdLabel, GFF4::UInt32);
    // The struct must be in the document first, because the list field below needs its index. On
    // failure the module's definition is left unchanged.
    const int32_t index = document.AddStructDefinition(ambient);
    if (index < 0)
        return false;
    // The index shares one value with the type flags: index 3 gives ListFlag | StructFlag | 3.
    module.AddField(SaveListLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
    return true;
}

void CAmbientDialogManager::SaveState(GFF4Struct& module) const
{
    // Without the list field, or if it cannot be resized, nothing is saved.
    GFF4List list = module.GetList(SaveListLabel);
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(m_dialogs.Size())))
        return;
    uint32_t next = 0;
    for (const auto& entry : m_dialogs)
    {
        const AmbientDialog* dialog = entry.value;
        if (!dialog || !dialog->conversation)
            continue;
        const CConversation& conversation = *dialog->conversation;
        // The position advances only for dialogues that have a conversation, so the entries
        // written follow one another without gaps.
        GFF4Struct element = list.GetStructElement(next++);
        element.SetUInt32Field(OwnerLabel, entry.key);
        element.SetUInt32Field(SpeakerLabel, dialog->speaker);
        // "talk.dlg" is saved as "talk"; a name without that ending is saved as it is.
        YDString name = conversation.GetName();
        // The resource name without its type: opening adds it again.
        if (const int32_t dot = name.Find(u".dlg"); dot > 0)
            name = name.Left(dot);
        element.SetStringField(ConversationLabel, name);
        const int32_t line = conversation.GetCurrentLine();
        // Before the first line there is no current one, and the entry says so with NoStringId.
        element.SetUInt32Field(StringIdLabel, line >= 0 ? conversation.GetLineStringId(line) : TlkString::NoStringId);
    }
}

void CAmbientDialogManager::LoadState(const GFF4Struct& module)
{
    const GFF4List list = module.GetList(SaveListLabel);
    // A save without the list counts as one with no dialogues.
    const uint32_t count = list.IsEmpty() ? 0 : list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        RestartEntry entry;
        entry.owner = static_cast<ObjectId>(element.GetUInt32Field(OwnerLabel, 0));
        entry.listener = static_cast<ObjectId>(element.GetUInt32Field(SpeakerLabel, 0));
        entry.conversation = element.ReadStringField(ConversationLabel, YDString());
        entry.stringId = static_cast<int32_t>(element.GetUInt32Field(StringIdLabel, 0));
        // Only queued here: the conversation is opened by the first Update in play mode, not in
        // the middle of loading.
        m_restart.Add(entry);
    }
}

void RegisterAmbientDialogSave()
{
    Client::ModuleAmbientDialogs hooks;
    hooks.declareSaveStructs = &CAmbientDialogManager::DeclareSaveStructs;
    // The manager is looked up when the hook runs, so one installed after this registration is the
    // one that saves and loads.
    hooks.saveState = [](GFF4Struct& module) { CAmbientDialogManager::GetInstance()->SaveState(module); };
    hooks.loadState = [](const GFF4Struct& module) { CAmbientDialogManager::GetInstance()->LoadState(module); };
    Client::SetModuleAmbientDialogs(hooks);
}
