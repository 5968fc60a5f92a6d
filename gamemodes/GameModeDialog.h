#pragma once
// GameModeDialog: game mode 4, a conversation shown as a close-up scene. It frames the speaker
// (a line with a cutscene is seen through the cutscene's camera when it has one), plays the
// voice-over and the speaker's animation, times each line, publishes the text and the
// player's replies to the interface through ConversationData (token root "Conversation"), takes
// the player's choice or skip, records the exchange in the conversation history, and restores the
// world when the conversation ends.
//
// The conversation is the story side's (GameModeDialogData::Conversation). What the mode needs of
// the world, the camera, the voice-over, the journal and the screens goes through its Environment:
// the defaults answer from the interface services where those reach, and the program installs a
// fuller one with the mode's factory.
//
// Update thread only.

#include "base/containers/YDDynArray.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameModeData.h"
#include "gamemodes/GameMode.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class C2DASource;
class GameModeDialog;
class SelectResponseMessage;
class SkipDialogMessage;

// One response offered to the player.
class Response final : public SmartData::SmartObject
{
public:
    Response();
    SmartData::StringAttribute text;
    SmartData::IntAttribute icon{0};
};

// What the conversation screen shows.
class ConversationData final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(ConversationData)

public:
    explicit ConversationData(GameModeDialog& mode);
    ~ConversationData() override;
    ConversationData(const ConversationData&) = delete;
    ConversationData& operator=(const ConversationData&) = delete;
    ConversationData* Clone() const override { return nullptr; }

    bool HandleMessage(const SelectResponseMessage& message);
    // Deletes the responses; `notify`: the screen hears of it.
    void ClearResponses();

    SmartData::StringAttribute npcLine;
    SmartData::StringAttribute picture;
    SmartData::ObjectArrayAttribute<Response> responses;
    SmartData::BoolAttribute responsesReady{false};
    SmartData::BoolAttribute hasVO{false};

private:
    GameModeDialog& m_mode;
};

class GameModeDialog final : public GameMode, public GameModeDialogData::DialogueMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeDialog)

public:
    // The rules tables of reply icons and of the depth-of-field settings.
    static constexpr int32_t ReplyIconTable = 202;
    static constexpr int32_t DepthOfFieldValueTable = 203;
    static constexpr int32_t DepthOfFieldParameterTable = 204;
    static constexpr uint32_t IconStringColumn = 0x406341BEu;
    static constexpr uint32_t IconLabelColumn = 0xB22D0123u;
    // Seconds: the responses come before the voice ends; a text-only line's time; clicks are
    // ignored after an automatic advance.
    static constexpr float ResponseLead = 0.3f;
    static constexpr float TextOnlySeconds = 1.0f;
    static constexpr float InputDelayAfterAdvance = 1.0f;
    // Telemetry of the skipped and watched lines: the game group and the dialogue-skip event.
    static constexpr uint32_t TelemetryGroup = 0x47414D45u;
    static constexpr uint32_t TelemetrySkipEvent = 0x44534B50u;
    static constexpr int32_t ConversationScreen = 4;
    static constexpr int32_t SlideShowScreen = 48;
    static constexpr int32_t SpeakerEvent = 86;
    static constexpr int32_t EndAnimation = 1;

    // The world as the mode sees it. The defaults do nothing that needs an owner not reachable
    // from the game modes.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // --- the game ---
        virtual bool IsPaused();
        virtual void SetPaused(bool paused);
        // The mode is finished: the mode that asked for it comes back.
        virtual void ReturnFromDialogue();
        virtual void SendTelemetry(uint32_t group, uint32_t code, const YDBase::YDString& text);
        virtual const C2DASource* GetRulesTable(int32_t /*table*/) { return nullptr; }
        virtual YDBase::YDString GetTalkText(uint32_t /*stringId*/) { return {}; }
        // --- screens and input ---
        virtual void ShowScreen(int32_t /*screen*/) {}
        virtual void HideScreen(int32_t /*screen*/) {}
        virtual void SetInputContext(bool /*active*/) {}
        virtual void InvokeCallback(const YDBase::YDString& screen, const YDBase::YDString& function,
                                    const YDBase::YDString& text);
        // The front end's view: limited to 16:9 in a wider screen while the mode runs.
        virtual void LimitView(bool /*limited*/) {}
        // --- camera ---
        virtual bool HasCamera() { return false; }
        virtual void GetCamera(Math::Vector3f& /*position*/, Math::Quaternion& /*orientation*/, float& /*zoom*/) {}
        virtual void SetCamera(const Math::Vector3f& /*position*/, const Math::Quaternion& /*orientation*/) {}
        virtual void SetCameraZoom(float /*zoom*/) {}
        virtual void CameraLookAt(ObjectId /*object*/, const Math::Vector3f& /*offset*/) {}
        virtual void ClearCameraLookAt() {}
        virtual void ResetCamera() {}
        // Viewport width / height of the active scene camera; 0 when unknown.
        virtual float GetAspectRatio() { return 0.0f; }
        virtual void SetDepthOfField(bool /*on*/) {}
        virtual void SetDepthOfFieldParameter(const YDBase::YDString& /*name*/, float /*value*/) {}
        virtual void SetFadingPlaceablesFull(bool /*full*/) {}
        virtual void StepLevelOfDetail() {}
        // --- objects ---
        virtual ObjectId GetPlayerCreature() { return InvalidObjectId; }
        virtual ObjectId GetFocusCreature() { return InvalidObjectId; }
        virtual bool IsCreature(ObjectId /*object*/) { return false; }
        virtual bool GetPosition(ObjectId /*object*/, Math::Vector3f& /*position*/) { return false; }
        virtual bool GetFacing(ObjectId /*object*/, Math::Vector3f& /*facing*/) { return false; }
        // The creature's eye point relative to its position, turned with its facing.
        virtual bool GetEyeOffset(ObjectId /*creature*/, Math::Vector3f& /*offset*/) { return false; }
        virtual uint32_t GetNameStringId(ObjectId /*object*/) { return 0xFFFFFFFFu; }
        virtual void StopMovement(ObjectId /*creature*/) {}
        virtual void ClearCommands(ObjectId /*object*/) {}
        virtual void ResumeCommand(ObjectId /*object*/) {}
        virtual void PlayAnimation(ObjectId /*creature*/, int32_t /*animation*/, float /*speed*/, float /*blend*/,
                                   int32_t /*reset*/)
        {
        }
        virtual void FaceTowards(ObjectId /*creature*/, ObjectId /*target*/) {}
        virtual void LookAt(ObjectId /*creature*/, ObjectId /*target*/) {}
        virtual void SetAnimationSpeed(ObjectId /*creature*/, float /*factor*/) {}
        virtual void PostSpeakerEvent(ObjectId /*speaker*/) {}
        // The creatures of the per-frame list that are alive, hostile and active.
        virtual std::vector<ObjectId> GetActiveHostileCreatures() { return {}; }
        virtual void SetActive(ObjectId /*object*/, bool /*active*/) {}
        virtual void ReleaseBlockedCreature(ObjectId /*creature*/) {}
        virtual void RefreshPartyForConversation() {}
        virtual void RestorePartyPositions() {}
        // --- voice-over and sound banks ---
        // Plays the line's voice on the speaker; whether a voice line runs now.
        virtual bool PlayVoiceOver(ObjectId /*speaker*/, const YDBase::YDString& /*name*/,
                                   const YDBase::YDString& /*path*/)
        {
            return false;
        }
        virtual bool IsVoiceActive(ObjectId /*speaker*/) { return false; }
        virtual bool IsVoiceFinished(ObjectId /*speaker*/) { return true; }
        virtual float GetVoiceLength(ObjectId /*speaker*/) { return 0.0f; }
        virtual void StopVoice(ObjectId /*speaker*/, bool /*skipped*/) {}
        virtual void LoadVoiceGroup(const YDBase::YDString& /*group*/) {}
        virtual void UnloadVoiceGroup(const YDBase::YDString& /*group*/) {}
        virtual void LoadAnimationBank(const YDBase::YDString& /*bank*/) {}
        virtual void ReleaseAnimationBank() {}
        // --- the conversation history ---
        virtual void BeginConversationRecord() {}
        virtual void AddConversationLine(uint32_t /*speakerName*/, uint32_t /*text*/) {}
        virtual void AddPlayerConversationLine(uint32_t /*text*/) {}
    };

    // Without an environment the defaults are used.
    explicit GameModeDialog(GameCamera* rig, std::unique_ptr<Environment> environment = nullptr);
    ~GameModeDialog() override;

    // --- GameMode ---
    bool SetData(GameModeData& data) override { return TakeModeData(data); }
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool NeedsData() const override { return true; }
    bool IsFinished() const override { return m_finished; }
    void UpdateCursor(float frameSeconds) override { UpdateIdleCursor(frameSeconds); }
    bool ChooseResponse(int32_t response) override;

    bool TakeModeData(GameModeData& data);
    bool HandleMessage(const SelectResponseMessage& message);
    bool HandleMessage(const SkipDialogMessage& message);

    // --- called by the conversation ---
    bool StartConversation() override;
    void ShowStatement(ObjectId speaker, int32_t line) override;
    void EndConversation() override;
    void DetachConversation(GameModeDialogData::Conversation* conversation) override;
    void SetResponses(const YDBase::YDDynArray<int32_t>& replies, bool continueFlag) override;
    void SetCurrentNPCLine(int32_t line) override { m_currentNpcLine = line; }
    void SetLineTimer(float seconds) override { m_lineTimer = seconds; }

    // --- called by line cutscenes and movement ---
    void SetNPCLine(const YDBase::YDString& text, bool hasVoiceOver);
    void NotifyNPCLineFinished();
    bool IsObjectInDialogue(ObjectId object) const;
    bool IsInParticipantBox(const Math::Vector3f& point) const;
    void AddBlockedCreature(ObjectId creature);
    // A creature's step that enters the participant box from outside is refused and the creature
    // remembered until the mode is left; true when refused.
    bool BlockStep(ObjectId creature, const Math::Vector3f& from, const Math::Vector3f& to);

    void FrameCamera();
    // While the line's cutscene plays with a camera of its own, the camera stands where it does.
    void FollowLineCutsceneCamera();
    YDBase::YDString GetResponseIconText(int32_t icon);

    // --- state for the interface and tests ---
    ConversationData& GetConversationData() { return m_data; }
    GameModeDialogData::Conversation* GetConversation() const { return m_current.get(); }
    const YDBase::YDDynArray<int32_t>& GetReplyIndices() const { return m_replyIndices; }
    bool IsContinue() const { return m_continue; }
    float GetLineTimer() const { return m_lineTimer; }
    float GetInputDelay() const { return m_inputDelay; }
    int32_t GetPendingChoice() const { return m_pendingChoice; }
    uint32_t GetSkippedLines() const { return m_skippedLines; }
    uint32_t GetWatchedLines() const { return m_watchedLines; }
    const YDBase::YDDynArray<ObjectId>& GetHiddenCreatures() const { return m_hiddenCreatures; }
    const YDBase::YDDynArray<ObjectId>& GetBlockedCreatures() const { return m_blockedCreatures; }
    ObjectId GetSpeaker() const { return m_speakerId; }
    bool IsStarted() const { return m_started; }
    Environment& GetEnvironment() { return *m_env; }

private:
    void ResetState();
    void EndMode();
    void SetupDepthOfField();
    void HideHostileCreatures();
    void RestoreHiddenCreatures();
    // The player's creature, or the party's focus creature when the player's creature owns the
    // conversation.
    ObjectId GetListenerCreature();
    // The only response is "end" or a reply without text.
    bool OnlyReplyEnds() const;
    bool ReplyEnds(int32_t index) const;
    void AddResponse(int32_t index);
    void StopSpeakerVoice();
    // The line's literal text, else its talk-table text.
    YDBase::YDString LineText(int32_t line);
    void DeleteLineCutscene();
    void ShowStatementClose(ObjectId speaker, int32_t line, const YDBase::YDString& text);

    std::unique_ptr<Environment> m_env;
    ConversationData m_data;
    ObjectId m_speakerId = InvalidObjectId;
    ObjectId m_ownerId = InvalidObjectId;
    int32_t m_statementLine = -1;
    Math::Vector3f m_savedCameraPosition;
    Math::Quaternion m_savedCameraOrientation;
    float m_savedCameraZoom = 90.0f;
    YDBase::YDDynArray<int32_t> m_replyIndices;
    bool m_continue = false;
    YDBase::YDDynArray<ObjectId> m_hiddenCreatures;
    std::unique_ptr<GameModeDialogData::Conversation> m_current;
    std::unique_ptr<GameModeDialogData::Conversation> m_pending;
    YDBase::YDString m_conversationName;
    YDBase::YDString m_voiceGroup;
    std::unique_ptr<GameModeDialogData::LineCutscene> m_lineCutscene;
    bool m_lineHasCutscene = false;
    // The line named a cutscene that could not be read: it passes without waiting.
    bool m_lineCutsceneRefused = false;
    bool m_slideShow = false;
    bool m_wasPaused = false;
    int32_t m_pendingChoice = -1;
    float m_inputDelay = 0.0f;
    bool m_finished = true;
    bool m_cameraTaken = false;
    bool m_started = false;
    int32_t m_currentNpcLine = 0;
    float m_lineTimer = -1.0f;
    bool m_endAnimation = false;
    bool m_skipRequested = false;
    bool m_hasBox = false;
    float m_boxLow[3] = {0.0f, 0.0f, 0.0f};
    float m_boxHigh[3] = {0.0f, 0.0f, 0.0f};
    YDBase::YDDynArray<ObjectId> m_blockedCreatures;
    bool m_leaving = false;
    bool m_lineSkipped = false;
    uint32_t m_skippedLines = 0;
    uint32_t m_watchedLines = 0;
    // The last zoom set, kept when the aspect ratio is unknown.
    float m_zoom = 90.0f;
    // The parameters that table 203's row gives the depth-of-field effect.
    std::vector<std::pair<YDBase::YDString, float>> m_depthOfField;
    bool m_depthOfFieldRead = false;
};
