/*
 * Runs a conversation as a game mode: TakeModeData accepts it, OnEnter begins it,
 * StartConversation takes over camera, screen and input, and OnExit gives them back. ShowStatement
 * presents a line as a slide, a cutscene or a framed close shot and sets the line timer. When that
 * timer runs out, or the line is skipped, the conversation gathers its replies and SetResponses
 * publishes them through ConversationData. ChooseResponse then advances the conversation, which
 * leads to the next line or to EndMode. World access goes through the environment object, whose
 * default forwards to the interface services.
 */
#include "gamemodes/GameModeDialog.h"

#include "base/log/Log.h"
#include "client/IGameModeController.h"
#include "gamemodes/InterfaceServices.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/C2DASource.h"

#include <algorithm>
#include <cmath>

namespace
{
using YDBase::YDString;

constexpr const char16_t* DialogTokenRoot = u"Conversation";
// The camera stands beside the speaker's line of sight, turned 15 degrees, and aims 2 degrees off.
constexpr float CameraTurnCos = 0.9659258f;
constexpr float CameraTurnSin = 0.25881904f;
// AimK is 1 - cos 2° and AimS is sin 2°, so FrameCamera can turn the line of sight about the
// camera without changing its length.
constexpr float AimK = 0.0006091595f;
constexpr float AimS = 0.034899496f;
constexpr float CameraDistance = 0.9f;
constexpr float AimDrop = 0.06f;
constexpr float ZoomFactor = 40.0f;
// How far the participant box reaches beyond speaker and listener.
constexpr float BoxMargin = 1.0f;
constexpr uint32_t ContinueStringId = 181162;

// Cuts at the first ".dlg": "inn.dlg" becomes "inn". A name without it is returned whole.
YDString WithoutDialogExtension(const YDString& name)
{
    const int at = name.Find(u".dlg");
    return at < 0 ? name : name.Left(static_cast<YDString::size_type>(at));
}
}

// --- the interface model -------------------------------------------------------------------------

Response::Response()
{
    DeclareAttribute(u"Text", text);
    DeclareAttribute(u"Icon", icon);
}

QM_DEFINE_RECEIVER_TYPE(ConversationData, SmartData::SmartObject)

void ConversationData::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ConversationData, SelectResponseMessage>(&ConversationData::HandleMessage);
}

// Only stores the reference: GameModeDialog passes itself while it is still being constructed, so
// nothing may be called on the mode here. The attribute names are the ones the interface looks up
// under the "Conversation" root.
ConversationData::ConversationData(GameModeDialog& mode) : m_mode(mode)
{
    DeclareAttribute(u"NPCLine", npcLine);
    DeclareAttribute(u"Responses", responses);
    DeclareAttribute(u"ResponsesReady", responsesReady);
    DeclareAttribute(u"Picture", picture);
    DeclareAttribute(u"HasVO", hasVO);
}

// The list holds raw pointers made by AddResponse and owns them, so they are deleted here and in
// ClearResponses.
ConversationData::~ConversationData()
{
    for (Response* response : responses.MutableValue())
        delete response;
    responses.MutableValue().Clear();
}

bool ConversationData::HandleMessage(const SelectResponseMessage& message)
{
    return m_mode.HandleMessage(message);
}

// Does not tell the interface. The caller refills the list if it wants to and then calls
// NotifyChanged, so that one change is reported instead of two.
void ConversationData::ClearResponses()
{
    for (Response* response : responses.MutableValue())
        delete response;
    responses.MutableValue().Clear();
}

// --- the environment's defaults ------------------------------------------------------------------

bool GameModeDialog::Environment::IsPaused()
{
    return InterfaceServices::Get().IsPaused();
}

void GameModeDialog::Environment::SetPaused(bool paused)
{
    InterfaceServices::Get().SetPaused(paused);
}

// Goes back to the mode before the dialogue. With no previous mode (negative), or when that was
// itself a dialogue, explore mode is requested, since returning to Dialog would lead nowhere.
void GameModeDialog::Environment::ReturnFromDialogue()
{
    InterfaceServices& services = InterfaceServices::Get();
    const int32_t previous = services.GetPreviousGameMode();
    services.RequestGameMode(previous >= 0 && previous != GameModeNumber::Dialog ? previous : GameModeNumber::Explore,
                             0);
}

void GameModeDialog::Environment::SendTelemetry(uint32_t group, uint32_t code, const YDString& text)
{
    InterfaceServices::Get().SendTelemetry(group, code, text);
}

void GameModeDialog::Environment::InvokeCallback(const YDString& screen, const YDString& function, const YDString& text)
{
    InterfaceServices::Get().InvokeCallback(screen, function, text);
}

// --- the mode ------------------------------------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(GameModeDialog, GameMode)

void GameModeDialog::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModeDialog, SelectResponseMessage>(&GameModeDialog::HandleMessage);
    Messages::RegisterMemberHandler<GameModeDialog, SkipDialogMessage>(&GameModeDialog::HandleMessage);
}

// A null environment selects the default one; passing another lets the mode run against a
// different world.
GameModeDialog::GameModeDialog(GameCamera* rig, std::unique_ptr<Environment> environment)
    : GameMode(GameModeNumber::Dialog, rig, true, false),
      m_env(environment ? std::move(environment) : std::make_unique<Environment>()),
      m_data(*this)
{
}

// The token root points at m_data, a member, so it is removed before the members go. GetExisting
// avoids creating a token manager just to remove something from it. The line's cutscene goes
// before the conversation that started it.
GameModeDialog::~GameModeDialog()
{
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(SmartData::MemberIdOf(YDString(DialogTokenRoot)));
    m_lineCutscene.reset();
    m_pending.reset();
    m_current.reset();
}

// Clears what belongs to one conversation's progress. The saved camera, the hidden and blocked
// creatures and the m_started flag are left alone because OnExit still needs them. The published
// responses are not touched either; StartConversation clears those itself.
void GameModeDialog::ResetState()
{
    m_lineTimer = 0.0f;
    m_endAnimation = false;
    m_speakerId = InvalidObjectId;
    m_ownerId = InvalidObjectId;
    m_statementLine = -1;
    m_replyIndices.Clear();
    m_continue = false;
    m_lineHasCutscene = false;
    m_lineCutsceneRefused = false;
    m_skippedLines = 0;
    m_watchedLines = 0;
}

// May be called repeatedly: m_finished lets only the first call through. The listener's animation
// speed goes back to 1 because Update holds it at 0 during close shots. While OnExit runs,
// m_leaving suppresses the return request, as a mode change is already under way.
void GameModeDialog::EndMode()
{
    if (m_finished)
        return;
    const ObjectId listener = GetListenerCreature();
    if (listener != InvalidObjectId)
        m_env->SetAnimationSpeed(listener, 1.0f);
    m_finished = true;
    if (!m_leaving)
        m_env->ReturnFromDialogue();
}

void GameModeDialog::DeleteLineCutscene()
{
    m_lineCutscene.reset();
}

// Takes ownership of the conversation out of the data. True means the mode is to be entered with
// m_pending set; false means there is nothing to enter, either because the data held no
// conversation or because it went on as an ambient one.
bool GameModeDialog::TakeModeData(GameModeData& data)
{
    GameModeDialogData* dialog = data.AsDialogData();
    if (!dialog || !dialog->conversation)
    {
        data.Release();
        return false;
    }
    m_pending = std::move(dialog->conversation);
    m_slideShow = dialog->IsSlideShow();
    if (m_pending->ChooseStartLine() || m_slideShow)
        return true;
    // An ambient start: the conversation hands itself to the ambient dialogue manager, which owns
    // it from then on. The mode never ran, so there is nothing to return from.
    m_finished = true;
    // Begin may call DetachConversation, which releases m_pending. The raw pointer tells
    // afterwards whether that happened: if m_pending still holds the conversation, nobody took it
    // and it is destroyed here. Setting m_finished before Begin makes EndMode return at once, so
    // no mode change is requested.
    GameModeDialogData::Conversation* ambient = m_pending.get();
    ambient->Begin();
    ResetState();
    if (m_pending.get() == ambient)
        m_pending.reset();
    m_finished = true;
    return false;
}

void GameModeDialog::OnEnter()
{
    m_env->LimitView(true);
    m_currentNpcLine = 0;
    m_current = std::move(m_pending);
    // These flags are reset before Begin, because beginning the conversation can already start it,
    // finish it or offer replies. Resetting them afterwards would wipe that result.
    m_skipRequested = false;
    m_finished = false;
    m_leaving = false;
    m_started = false;
    m_pendingChoice = -1;
    m_inputDelay = 0.0f;
    GameMode::OnEnter();
    if (!m_depthOfFieldRead)
        SetupDepthOfField();
    // Registered before Begin so that the interface can resolve the conversation's data as soon as
    // a screen opens.
    SmartData::TokenManager::GetInstance().RegisterRoot(DialogTokenRoot, &m_data);
    if (!m_current || !m_current->Begin())
    {
        QM_LOG(General, u"Dialogue: the conversation could not begin");
        ResetState();
        DeleteLineCutscene();
        EndMode();
    }
    m_env->RefreshPartyForConversation();
    if (m_current)
        m_current->RemoveCorpseEffects();
    m_env->ResetCamera();
    // The conversation runs unpaused; the earlier state is remembered and OnExit pauses again if
    // needed.
    m_wasPaused = m_env->IsPaused();
    if (m_wasPaused)
        m_env->SetPaused(false);
}

// Sets up the world and interface for the current conversation. m_started is set here, and OnExit
// undoes the camera, input and hidden creatures only when it is set, so a conversation that failed
// to begin does not restore a camera that was not saved.
bool GameModeDialog::StartConversation()
{
    if (!m_current)
        return false;
    // Comes first because it also clears m_ownerId, which is filled in just below.
    ResetState();
    DeleteLineCutscene();
    m_conversationName = m_current->GetName();
    m_voiceGroup = WithoutDialogExtension(m_conversationName);
    m_ownerId = m_current->GetOwnerId();
    m_data.npcLine.SetValue(YDString());
    m_data.hasVO.SetValue(true);
    m_data.ClearResponses();
    m_data.responses.NotifyChanged();

    // Must precede FrameCamera, which moves the camera; OnExit puts back what is read here.
    m_env->GetCamera(m_savedCameraPosition, m_savedCameraOrientation, m_savedCameraZoom);
    m_env->BeginConversationRecord();
    FrameCamera();
    m_env->StopMovement(m_env->GetPlayerCreature());
    if (m_slideShow)
        m_env->ShowScreen(SlideShowScreen);
    else
    {
        m_env->ShowScreen(ConversationScreen);
        // The bank shares the conversation's base name: "inn.dlg" loads "inn.dlb".
        m_env->LoadAnimationBank(m_voiceGroup + u".dlb");
    }
    m_cameraTaken = true;
    HideHostileCreatures();
    m_env->SetInputContext(true);
    m_inputDelay = 0.0f;
    m_finished = false;
    m_started = true;
    if (m_env->IsCreature(m_ownerId))
    {
        m_env->ClearCommands(m_ownerId);
        m_env->PlayAnimation(m_ownerId, EndAnimation, 1.0f, -2.0f, 1);
        m_env->StopMovement(m_ownerId);
        m_env->FaceTowards(m_ownerId, GetListenerCreature());
    }
    m_env->SetFadingPlaceablesFull(true);
    m_env->LoadVoiceGroup(m_voiceGroup);
    QM_LOG(General, u"Dialogue: \"%ls\" started", m_conversationName.c_str());
    return true;
}

void GameModeDialog::StopSpeakerVoice()
{
    if (m_speakerId != InvalidObjectId)
        m_env->StopVoice(m_speakerId, m_lineSkipped);
}

// Presents one line. Until the new values are stored, the members still describe the previous
// line: m_speakerId names the voice to stop, m_lineSkipped tells how it ended, and
// m_lineHasCutscene tells whether there is such a voice at all. Moving those assignments up would
// stop the wrong speaker.
void GameModeDialog::ShowStatement(ObjectId speaker, int32_t line)
{
    m_env->SetDepthOfField(false);
    m_env->ClearCameraLookAt();
    if (!m_lineHasCutscene)
        StopSpeakerVoice();
    if (!m_current)
        return;
    const YDString text = LineText(line);
    m_env->AddConversationLine(m_env->GetNameStringId(speaker), m_current->GetLineStringId(line));
    m_statementLine = line;
    m_speakerId = speaker;
    m_endAnimation = false;
    m_lineCutsceneRefused = false;
    if (m_lineCutscene)
    {
        // The previous line's cutscene may have moved the camera, so it returns to where it stood
        // before the conversation; a close shot frames it anew from there.
        m_env->SetCamera(m_savedCameraPosition, m_savedCameraOrientation);
        DeleteLineCutscene();
    }
    if (m_slideShow)
    {
        m_data.picture.SetValue(m_current->GetSlideshowPicture(line));
        SetNPCLine(text, false);
    }
    else if ((m_lineCutscene = m_current->StartLineCutscene(line)) != nullptr)
    {
        m_lineHasCutscene = true;
        m_lineCutscene->PlaceOnStage(m_current->GetStageName(line));
        m_lineCutscene->Play();
        // A cutscene supplies its own participant box, whereas a close shot builds one from the
        // two speakers.
        m_hasBox = m_lineCutscene->GetParticipantBox(m_boxLow, m_boxHigh);
        m_lineTimer = m_current->IsTextOnlyLine(line) && m_lineCutscene->HasTextOnlyTiming()
                          ? TextOnlySeconds
                          : m_lineCutscene->GetDuration();
    }
    else if (m_current->HasLineCutscene(line))
    {
        // The line's cutscene cannot be read (the conversation names the file): the line passes
        // as its cutscene's end would pass it, at once, instead of waiting for a cutscene that
        // never plays.
        m_lineHasCutscene = false;
        m_lineCutsceneRefused = true;
        m_lineTimer = 0.0f;
    }
    else
    {
        ShowStatementClose(speaker, line, text);
    }
    // Replies are gathered ResponseLead seconds before the line ends. The clamp matters: a line
    // shorter than the lead would otherwise get a negative timer, which Update reads as "replies
    // already gathered", and they would not come. At 0 the next Update gathers them.
    m_lineTimer = std::max(0.0f, m_lineTimer - ResponseLead);
    m_lineSkipped = false;
    QM_LOG(General, u"Dialogue: \"%ls\" line %d", m_conversationName.c_str(), line);
}

// Shows a line without a cutscene: speaker and listener are taken as participants and turned to
// each other, the camera is framed on the speaker, and voice and animation start. The line lasts
// as long as its voice, or TextOnlySeconds when it is marked text only.
void GameModeDialog::ShowStatementClose(ObjectId speaker, int32_t line, const YDString& text)
{
    m_lineHasCutscene = false;
    const ObjectId listener = GetListenerCreature();
    m_current->TakeParticipant(speaker);
    m_current->TakeParticipant(listener);
    m_current->PurgeMarkedParticipants();
    m_env->LookAt(listener, speaker);
    m_env->LookAt(speaker, listener);
    m_env->SetDepthOfField(true);
    FrameCamera();
    m_env->StepLevelOfDetail();
    bool hasVoice = false;
    m_lineTimer = 0.0f;
    if (speaker != InvalidObjectId)
    {
        m_env->PostSpeakerEvent(speaker);
        YDString path, name;
        const bool textOnly = m_current->IsTextOnlyLine(line);
        const bool voiced = m_current->GetVoiceOverPath(m_current->GetLineStringId(line), path, name);
        if (!textOnly && voiced)
            m_env->PlayVoiceOver(speaker, name, path);
        hasVoice = !textOnly && m_env->IsVoiceActive(speaker);
        // Read after PlayVoiceOver, so that the length is that of the voice just started.
        m_lineTimer = textOnly ? TextOnlySeconds : m_env->GetVoiceLength(speaker);
        const int32_t animation = m_current->GetSpeakerAnimation(line);
        if (animation != -1)
            m_env->PlayAnimation(speaker, animation, 1.0f, -2.0f, 1);
        m_endAnimation = m_current->GetEndAnimationFlag(line);
        Math::Vector3f a, b;
        m_hasBox = false;
        if (listener != InvalidObjectId && m_env->GetPosition(speaker, a) && m_env->GetPosition(listener, b))
        {
            // Speaker at (2, 5) and listener at (4, 3) give x from 1 to 5 and y from 2 to 6.
            // Height is unbounded, so a creature on a slope or step is still held out.
            m_boxLow[0] = std::min(a.x, b.x) - BoxMargin;
            m_boxLow[1] = std::min(a.y, b.y) - BoxMargin;
            m_boxHigh[0] = std::max(a.x, b.x) + BoxMargin;
            m_boxHigh[1] = std::max(a.y, b.y) + BoxMargin;
            m_boxLow[2] = -INFINITY;
            m_boxHigh[2] = INFINITY;
            m_hasBox = true;
        }
    }
    SetNPCLine(text, hasVoice);
}

void GameModeDialog::SetNPCLine(const YDString& text, bool hasVoiceOver)
{
    m_data.npcLine.SetValue(text);
    m_data.hasVO.SetValue(hasVoiceOver);
}

void GameModeDialog::NotifyNPCLineFinished()
{
    m_env->InvokeCallback(YDString(u"conversation"), YDString(u"Conversation.OnNPCLineFinished"), YDString());
}

// The line's own text wins; the talk table is asked only when that is empty and the line has a
// string id. The result may still be empty.
YDString GameModeDialog::LineText(int32_t line)
{
    YDString text = m_current ? m_current->GetLineTextString(line) : YDString();
    if (text.IsEmpty() && m_current && m_current->GetLineStringId(line) != TlkString::NoStringId)
        text = m_env->GetTalkText(m_current->GetLineStringId(line));
    return text;
}

// A reply ends when it is the "end" entry or has no text to offer. An index outside the list gives
// false, so an empty list does not count as an ending one.
bool GameModeDialog::ReplyEnds(int32_t index) const
{
    if (index < 0 || index >= m_replyIndices.Size())
        return false;
    const int32_t line = m_replyIndices[index];
    return line == GameModeDialogData::EndReply || !m_current || !m_current->HasLineText(line);
}

bool GameModeDialog::OnlyReplyEnds() const
{
    return m_replyIndices.Size() == 1 && ReplyEnds(0);
}

// Order within a frame: a stored choice is taken first, then the current line is driven by its
// kind, and last the line timer runs. m_lineTimer is zero or more while the line plays and -1 once
// its replies have been gathered, which keeps them from being gathered twice. The calls into the
// conversation can end the mode, so m_finished is tested again after them.
void GameModeDialog::Update(float frameSeconds)
{
    if (m_pendingChoice != -1)
    {
        const int32_t choice = m_pendingChoice;
        m_pendingChoice = -1;
        ChooseResponse(choice);
    }
    if (!m_finished)
        m_inputDelay -= frameSeconds;
    const ObjectId listener = GetListenerCreature();
    if (m_current && !m_finished)
    {
        if (m_lineHasCutscene && m_lineCutscene)
        {
            m_env->SetAnimationSpeed(listener, 1.0f);
            if (m_lineCutscene->IsFinished())
            {
                if (m_lineTimer >= 0.0f)
                {
                    // The cutscene ended before the timer did. The replies are gathered now and
                    // the timer is marked as done, so the countdown below does not repeat it.
                    m_lineTimer = -1.0f;
                    m_current->GatherReplies(m_currentNpcLine);
                }
                // A sole ending reply needs no player and is chosen at once. When it is offered as
                // "continue", the mode waits for the player's click.
                if (!m_finished && OnlyReplyEnds() && !m_continue)
                {
                    ChooseResponse(0);
                    m_inputDelay = InputDelayAfterAdvance;
                }
            }
            // Tested again because ChooseResponse can move on to the next line or end the
            // conversation, and both delete this cutscene.
            if (m_lineCutscene)
            {
                m_lineCutscene->Update(frameSeconds);
                FollowLineCutsceneCamera();
            }
        }
        else if (m_lineCutsceneRefused)
        {
            // The timer started at 0, so the countdown below gathers the replies first and the
            // line passes on a later Update.
            if (m_lineTimer < 0.0f && OnlyReplyEnds())
            {
                m_lineCutsceneRefused = false;
                ChooseResponse(0);
                m_inputDelay = InputDelayAfterAdvance;
            }
        }
        else if (!m_lineHasCutscene)
        {
            const bool voiceDone = m_speakerId != InvalidObjectId && m_env->IsVoiceActive(m_speakerId) &&
                                   m_env->IsVoiceFinished(m_speakerId);
            if (voiceDone && OnlyReplyEnds())
            {
                ChooseResponse(0);
                m_inputDelay = InputDelayAfterAdvance;
            }
            else if (voiceDone)
                NotifyNPCLineFinished();
            // The listener is held still during a close shot; a cutscene line and EndMode set the
            // speed back to 1.
            m_env->SetAnimationSpeed(listener, 0.0f);
            FrameCamera();
            Math::Vector3f camera, speaker;
            Math::Quaternion orientation;
            float zoom = 0.0f;
            m_env->GetCamera(camera, orientation, zoom);
            // The focus follows the real distance from camera to speaker, measured after
            // FrameCamera has placed the camera.
            if (m_env->GetPosition(m_speakerId, speaker))
                m_env->SetDepthOfFieldParameter(YDString(u"focus"), (speaker - camera).Length());
        }
    }
    if (!m_finished && m_lineTimer >= 0.0f)
    {
        m_lineTimer -= frameSeconds;
        // With 0.02 s left and a frame of 0.033 s the timer falls to -0.013, the replies are
        // gathered and it is set to -1. Reaching exactly 0 counts as run out.
        if (m_lineTimer <= 0.0f)
        {
            m_lineTimer = -1.0f;
            if (m_current)
                m_current->GatherReplies(m_currentNpcLine);
        }
    }
    GameMode::Update(frameSeconds);
}

// Only stores the choice; the next Update carries it out. Input is dropped while the delay after
// an automatic advance runs, so a click meant for the old line does not answer the new one.
bool GameModeDialog::HandleMessage(const SelectResponseMessage& message)
{
    const int32_t n = message.index;
    if (m_finished || m_inputDelay > 0.0f || n < 0 || n >= m_replyIndices.Size())
        return true;
    // An entry without text can be picked only when it was shown as "continue".
    if (!m_continue && ReplyEnds(n))
        return true;
    m_pendingChoice = n;
    m_env->InvokeCallback(YDString(u"conversation"), YDString(u"Conversation.HandleResponseSelection"),
                          YDString::Formatted(u"%d", n));
    return true;
}

bool GameModeDialog::HandleMessage(const SkipDialogMessage&)
{
    if (m_finished || m_inputDelay > 0.0f)
        return true;
    // Several skips within one line count once; ShowStatement clears m_lineSkipped for the next
    // line.
    const bool firstSkip = !m_skipRequested && !m_lineSkipped;
    m_skipRequested = true;
    if (firstSkip && m_current && m_statementLine < m_current->GetLineCount())
        ++m_skippedLines;
    m_lineSkipped = true;
    if (m_lineCutscene && m_lineCutscene->IsPlaying())
    {
        // With a marker ahead the cutscene jumps there and the line goes on, so no replies are
        // gathered yet. Without one the whole line is passed over.
        if (m_lineCutscene->SkipToNextMarker())
            return true;
        m_lineCutscene->SetSkipped();
    }
    if (m_lineTimer >= 0.0f)
    {
        m_lineTimer = -1.0f;
        if (m_current)
            m_current->GatherReplies(m_currentNpcLine);
    }
    // The skip also moves on when the first reply ends or has no text. When there is a real answer
    // to give, it stops here and leaves the choice to the player.
    if (!m_finished && m_replyIndices.Size() > 0 && ReplyEnds(0))
        ChooseResponse(0);
    else
        m_skipRequested = false;
    return true;
}

// Finishes the current line and advances with the reply at this position in m_replyIndices.
// Returns false when the position is not in the list or the conversation has no further line; the
// latter also ends the mode.
bool GameModeDialog::ChooseResponse(int32_t response)
{
    if (!m_lineSkipped)
        ++m_watchedLines;
    m_skipRequested = false;
    if (!m_lineHasCutscene)
    {
        StopSpeakerVoice();
        if (m_endAnimation && m_speakerId != InvalidObjectId)
            m_env->PlayAnimation(m_speakerId, EndAnimation, 1.0f, -2.0f, 1);
    }
    if (!m_current || response < 0 || response >= m_replyIndices.Size())
        return false;
    const int32_t reply = m_replyIndices[response];
    if (reply != GameModeDialogData::EndReply && m_current->HasLineText(reply))
        m_env->AddPlayerConversationLine(m_current->GetLineStringId(reply));
    if (!m_current->Advance(reply))
    {
        EndMode();
        return false;
    }
    return true;
}

// Publishes the replies. m_replyIndices and the published list are filled in step, because the
// interface answers with a position, which is looked up in m_replyIndices. An empty list only
// withdraws the old replies.
void GameModeDialog::SetResponses(const YDBase::YDDynArray<int32_t>& replies, bool continueFlag)
{
    m_data.ClearResponses();
    m_replyIndices.Clear();
    // Set before any AddResponse call, which reads it to choose the text of an ending entry. A
    // cutscene line without text-only timing does not offer "continue", as it passes by itself at
    // its end.
    m_continue = continueFlag && !(m_lineCutscene && m_lineHasCutscene && !m_lineCutscene->HasTextOnlyTiming());
    if (replies.Size() == 0)
    {
        // A shown line clears what the previous one offered until its own replies are ready.
        m_data.responses.NotifyChanged();
        m_data.responsesReady.SetValue(false);
        return;
    }
    // The first reply marked to lead moves to the front; the search stops at an "end" entry.
    int32_t first = -1;
    // Replies 4, 7, 9 with 7 marked are offered as 7, 4, 9; the others keep their order.
    for (int32_t i = 0; i < replies.Size() && replies[i] != GameModeDialogData::EndReply; ++i)
        if (m_current && m_current->IsFirstReply(replies[i]))
        {
            first = i;
            break;
        }
    if (first >= 0)
    {
        m_replyIndices.Add(replies[first]);
        AddResponse(replies[first]);
    }
    for (int32_t i = 0; i < replies.Size(); ++i)
        if (i != first)
        {
            m_replyIndices.Add(replies[i]);
            AddResponse(replies[i]);
        }
    m_data.responses.NotifyChanged();
    m_data.responsesReady.SetValue(true);
}

void GameModeDialog::AddResponse(int32_t index)
{
    auto* response = new Response();
    if (index != GameModeDialogData::EndReply && m_current && m_current->HasLineText(index))
    {
        const int32_t icon = m_current->GetReplyIcon(index);
        const YDString text = LineText(index);
        // A reply with an icon gets its label in front, as in "(label) text".
        response->text.SetValue(icon > 0 ? u"(" + GetResponseIconText(icon) + u") " + text : text);
        response->icon.SetValue(icon);
    }
    else
    {
        response->text.SetValue(m_continue ? m_env->GetTalkText(ContinueStringId) : YDString());
        response->icon.SetValue(0);
    }
    m_data.responses.MutableValue().Add(response);
}

YDString GameModeDialog::GetResponseIconText(int32_t icon)
{
    const C2DASource* table = m_env->GetRulesTable(ReplyIconTable);
    if (!table)
        return YDString(u"???");
    int32_t stringId = 0;
    if (table->GetInt(icon, IconStringColumn, stringId) && stringId != 0)
        return m_env->GetTalkText(static_cast<uint32_t>(stringId));
    YDString label;
    table->GetString(icon, IconLabelColumn, label);
    return u"?" + label;
}

// ResetState clears the owner and both line counters, so the resume and the telemetry come before
// it. Two skipped and five watched lines of "inn.dlg" report "inn_S2_W5".
void GameModeDialog::EndConversation()
{
    DeleteLineCutscene();
    if (m_ownerId != InvalidObjectId)
        m_env->ResumeCommand(m_ownerId);
    m_env->SendTelemetry(TelemetryGroup, TelemetrySkipEvent,
                         YDString::Formatted(u"%ls_S%u_W%u", WithoutDialogExtension(m_conversationName).c_str(),
                                             m_skippedLines, m_watchedLines));
    QM_LOG(General, u"Dialogue: \"%ls\" ended", m_conversationName.c_str());
    ResetState();
    EndMode();
}

// Gives up ownership without destroying the conversation, whether it is still waiting or already
// running. Release rather than reset is essential, since the new owner keeps using the object.
void GameModeDialog::DetachConversation(GameModeDialogData::Conversation* conversation)
{
    EndMode();
    m_finished = true;
    if (m_pending.get() == conversation)
    {
        (void)m_pending.release();
        return;
    }
    if (m_current.get() == conversation)
    {
        // The ambient dialogue manager owns it from now on.
        (void)m_current.release();
        ResetState();
        if (m_cameraTaken)
            m_env->HideScreen(ConversationScreen);
    }
}

void GameModeDialog::OnExit(int32_t next)
{
    // Stays set until the end of the exit. Destroying the conversation below can come back into
    // EndMode, which must not request another mode, and IsObjectInDialogue must not question a
    // conversation that is being destroyed.
    m_leaving = true;
    m_env->LimitView(false);
    DeleteLineCutscene();
    m_pendingChoice = -1;
    m_env->SetDepthOfField(false);
    m_data.picture.SetValue(YDString());
    m_env->RestorePartyPositions();
    m_env->HideScreen(SlideShowScreen);
    m_env->HideScreen(ConversationScreen);
    m_cameraTaken = false;
    if (m_started)
    {
        RestoreHiddenCreatures();
        m_env->SetInputContext(false);
        m_env->ResetCamera();
        m_env->SetCamera(m_savedCameraPosition, m_savedCameraOrientation);
        m_env->ClearCameraLookAt();
        m_env->SetCameraZoom(m_savedCameraZoom);
        m_env->SetFadingPlaceablesFull(false);
        m_started = false;
    }
    if (m_current)
    {
        m_env->UnloadVoiceGroup(m_voiceGroup);
        // Destroying the conversation runs its end action and ends it here.
        m_current.reset();
    }
    m_hasBox = false;
    for (const ObjectId creature : m_blockedCreatures)
        m_env->ReleaseBlockedCreature(creature);
    m_blockedCreatures.Clear();
    // The animation bank stays loaded when another mode follows and is released only when none
    // does.
    if (next == GameModeNumber::None)
        m_env->ReleaseAnimationBank();
    if (m_wasPaused)
        m_env->SetPaused(true);
    m_wasPaused = false;
    m_finished = true;
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(SmartData::MemberIdOf(YDString(DialogTokenRoot)));
    GameMode::OnExit(next);
    m_leaving = false;
}

// --- camera, world and boxes ---------------------------------------------------------------------

ObjectId GameModeDialog::GetListenerCreature()
{
    const ObjectId player = m_env->GetPlayerCreature();
    if (player != InvalidObjectId && player == m_ownerId)
        return m_env->GetFocusCreature();
    return player;
}

// Places the camera 0.9 from a creature's eyes towards the listener, turned 15 degrees aside. An
// offset of (0.9, 0) becomes about (0.87, 0.23). Before the first line there is no speaker yet, so
// the owner is framed.
void GameModeDialog::FrameCamera()
{
    const ObjectId speaker = m_speakerId != InvalidObjectId ? m_speakerId : m_ownerId;
    Math::Vector3f s;
    if (speaker == InvalidObjectId || !m_env->HasCamera() || !m_env->GetPosition(speaker, s))
        return;
    const bool creature = m_env->IsCreature(speaker);
    Math::Vector3f facing(0.0f, 1.0f, 0.0f);
    m_env->GetFacing(speaker, facing);
    Math::Vector3f h(0.0f, 0.0f, 1.0f);
    if (creature)
        m_env->GetEyeOffset(speaker, h);
    const ObjectId listener = GetListenerCreature();
    Math::Vector3f o;
    Math::Vector3f offset;
    if (listener == InvalidObjectId || listener == speaker || !m_env->GetPosition(listener, o))
    {
        // With no one to look towards, the speaker's facing gives the direction and the eye height
        // is dropped.
        h = Math::Vector3f();
        offset = facing * CameraDistance;
    }
    else
    {
        // Flat on purpose: a difference in height between the two does not tilt the offset.
        Math::Vector3f d(o.x - s.x - h.x, o.y - s.y - h.y, 0.0f);
        // Speaker and listener on one vertical line: the speaker's facing gives the direction.
        if (d.LengthSquared() < 1e-12f)
            d = Math::Vector3f(facing.x, facing.y, 0.0f);
        // Only a creature's direction is normalized. For another speaker the offset is nine tenths
        // of the distance, so a listener 2 away puts the camera 1.8 out.
        offset = creature && d.LengthSquared() >= 1e-12f ? Math::Vector3f::Normalize(d) * CameraDistance
                                                         : d * CameraDistance;
    }
    const Math::Vector3f turned(CameraTurnCos * offset.x - CameraTurnSin * offset.y,
                                CameraTurnCos * offset.y + CameraTurnSin * offset.x, offset.z);
    Math::Vector3f position;
    Math::Quaternion orientation;
    float zoom = 0.0f;
    m_env->GetCamera(position, orientation, zoom);
    m_env->SetCamera(s + h + turned, orientation);
    const float aspect = m_env->GetAspectRatio();
    // An unknown viewport keeps the zoom it had rather than dividing by zero.
    if (aspect > 0.0f && std::isfinite(aspect))
        m_zoom = ZoomFactor / aspect;
    m_env->SetCameraZoom(m_zoom);
    const Math::Vector3f aim(h.x + AimK * turned.x + AimS * turned.y, h.y + AimK * turned.y - AimS * turned.x,
                             h.z - AimDrop);
    m_env->CameraLookAt(speaker, aim);
}

void GameModeDialog::FollowLineCutsceneCamera()
{
    // A line with a cutscene is not framed here: the look-at went with the statement, and the
    // cutscene's own camera, when it has one, shows the line.
    Math::Vector3f position;
    Math::Quaternion orientation;
    float fieldOfView = 0.0f;
    if (!m_lineCutscene || !m_lineCutscene->GetCamera(position, orientation, fieldOfView))
        return;
    m_env->SetCamera(position, orientation);
    m_env->SetCameraZoom(fieldOfView);
}

// Runs once per mode object; the flag is set first, so missing tables are not looked up again on
// each entry. The first row with a negative FocusDistance is used, and each name in the parameter
// table selects the column of that row to read.
void GameModeDialog::SetupDepthOfField()
{
    m_depthOfFieldRead = true;
    m_depthOfField.clear();
    const C2DASource* values = m_env->GetRulesTable(DepthOfFieldValueTable);
    const C2DASource* parameters = m_env->GetRulesTable(DepthOfFieldParameterTable);
    if (!values || !parameters)
        return;
    const uint32_t focusColumn = C2DASource::HashColumnName(u"FocusDistance");
    int32_t row = -1;
    for (int32_t r = 0; r < values->GetRowCount(); ++r)
    {
        float focus = 0.0f;
        if (values->GetFloatAtRow(r, focusColumn, focus) && focus < 0.0f)
        {
            row = r;
            break;
        }
    }
    // Without such a row there is nothing to set.
    if (row < 0)
        return;
    const uint32_t parameterColumn = C2DASource::HashColumnName(u"Parameter");
    for (int32_t p = 0; p < parameters->GetRowCount(); ++p)
    {
        YDString name;
        if (!parameters->GetStringAtRow(p, parameterColumn, name) || name.IsEmpty())
            continue;
        float value = 0.0f;
        if (values->GetFloatAtRow(row, C2DASource::HashColumnName(name.c_str()), value))
        {
            m_depthOfField.emplace_back(name, value);
            m_env->SetDepthOfFieldParameter(name, value);
        }
    }
}

// Records whom it deactivates, so that RestoreHiddenCreatures wakes just these and leaves alone
// those that were inactive before.
void GameModeDialog::HideHostileCreatures()
{
    for (const ObjectId creature : m_env->GetActiveHostileCreatures())
    {
        m_env->SetActive(creature, false);
        m_hiddenCreatures.Add(creature);
    }
}

void GameModeDialog::RestoreHiddenCreatures()
{
    for (const ObjectId creature : m_hiddenCreatures)
        m_env->SetActive(creature, true);
    m_hiddenCreatures.Clear();
}

bool GameModeDialog::IsObjectInDialogue(ObjectId object) const
{
    if (m_leaving)
        return false;
    if (m_current)
        return m_current->IsParticipant(object);
    return m_lineCutscene && m_lineCutscene->IsParticipant(object);
}

// The borders count as inside. Without a box no point is inside, so BlockStep stops nobody.
bool GameModeDialog::IsInParticipantBox(const Math::Vector3f& point) const
{
    return m_hasBox && point.x >= m_boxLow[0] && point.x <= m_boxHigh[0] && point.y >= m_boxLow[1] &&
           point.y <= m_boxHigh[1] && point.z >= m_boxLow[2] && point.z <= m_boxHigh[2];
}

// Stops only a step that enters the box. A creature already inside may move about or leave, so no
// one is trapped when the box appears around it.
bool GameModeDialog::BlockStep(ObjectId creature, const Math::Vector3f& from, const Math::Vector3f& to)
{
    if (!IsInParticipantBox(to) || IsInParticipantBox(from))
        return false;
    AddBlockedCreature(creature);
    return true;
}

// Each creature is listed once however often it tries, so OnExit releases it once.
void GameModeDialog::AddBlockedCreature(ObjectId creature)
{
    if (std::find(m_blockedCreatures.begin(), m_blockedCreatures.end(), creature) == m_blockedCreatures.end())
        m_blockedCreatures.Add(creature);
}
