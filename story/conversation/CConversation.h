#pragma once
// CConversation: one conversation of the game, a graph of lines read from a ".dlg" file. It
// chooses the start line, decides which lines are available, runs conditions and actions through
// the script machine and the party's plot manager, resolves who speaks, and hands each line to the
// dialogue mode or, for a line spoken over a character's head, to the ambient dialogue manager. It
// holds the participants still while it runs and puts them back when it lets them go.
//
// What it needs of the running game goes through its Environment, whose defaults answer from the
// game; tests hand in their own.
//
// Update thread only.

#include "base/containers/YDDynArray.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/GameModeData.h"
#include "resources/manager/ResourceHandle.h"
#include "story/conversation/ConversationFile.h"
#include "world/objects/creature/CreatureStanceServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotManager;

struct ConversationParticipant
{
    ObjectId id = InvalidObjectId;
    bool taken = false;
    bool releaseMark = false;
    int32_t pose = -1;
    float poseTime = 0.0f;
    int32_t ambientPattern = -1;
};

class CConversation final : public IConversationVoiceOver, public GameModeDialogData::Conversation
{
public:
    // Chains of lines passed without being shown stop here.
    static constexpr uint32_t MaxSkippedLines = 1000;
    // The reply text shown for an explicit Continue.
    static constexpr uint32_t ContinueStringId = 181162;
    // Script event posted to the module for a creature that a conversation takes or shows.
    static constexpr int32_t ParticipantEvent = 86;
    // Script event a released creature of the ambient system posts to itself.
    static constexpr int32_t AmbientResumeEvent = 1026;
    // How far a released party member may be moved to stand free.
    static constexpr float FreePositionRadius = 20.0f;
    // Once modes of a line.
    static constexpr int32_t OncePerConversation = 1;
    static constexpr int32_t OncePerGame = 2;
    // Object switch modes.
    enum SwitchMode : int32_t
    {
        ActivateAtStart = 1,
        ActivateAtEnd = 2,
        DeactivateAtStart = 3,
        DeactivateAtEnd = 4,
    };
    enum class Phase
    {
        LineStart,
        LineEnd,
    };

    // The running game as a conversation sees it.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // The file's bytes: through the resource handle, or in `bytes`; false when it does not load.
        virtual bool LoadFile(const YDBase::YDString& name, YDResMan::ResourceHandle& handle,
                              std::vector<uint8_t>& bytes);
        // The globals that the scripts read while a condition or action runs.
        virtual void SetConversationGlobals(int32_t entryParameter, bool ambient);
        // Runs the script with the caller; whether it ran, and its last result when it gave an int.
        virtual bool RunScript(const YDBase::YDString& script, ObjectId caller, bool& gaveInt, int32_t& result);
        // The party's plot manager; null without a party or manager.
        virtual PlotManager* GetPlotManager();
        virtual bool HasPlayer();
        // The party, leader first; empty without one.
        virtual std::vector<ObjectId> GetPartyMembers();
        virtual ObjectId GetPartyLeader();
        virtual ObjectId GetFocusCreature();
        virtual bool IsPartyMember(ObjectId object);
        // The party's list of used once-per-game lines by text string id.
        virtual bool WasLineUsed(uint32_t stringId);
        virtual void MarkLineUsed(uint32_t stringId);
        virtual YDBase::YDString GetTag(ObjectId object);
        virtual bool IsCreature(ObjectId object);
        virtual bool IsFemale(ObjectId creature);
        // The nearest object of the tag from the object, over the whole area; -1 for none.
        virtual ObjectId FindNearestByTag(ObjectId from, const YDBase::YDString& tag, bool includeInactive);
        virtual void SetActive(ObjectId object, bool active);
        virtual bool HasVoiceOver(const YDBase::YDString& path);
        // Participants: held still while the conversation runs, put back when released. Both run
        // the steps below in their order (CConversation.cpp); the steps answer from the game.
        virtual void PrepareCreature(ObjectId object);
        virtual void RestoreCreature(ObjectId object, int32_t ambientPattern);
        // --- the steps of taking a participant ---
        virtual void AddToWorld(ObjectId object);
        // Script event 86 from the creature to the module, through the AI master's queue.
        virtual void PostParticipantEvent(ObjectId creature);
        virtual void StopMovement(ObjectId creature);
        // Head tracking stopped and the attached controller released.
        virtual void StopHeadTracking(ObjectId creature);
        virtual void ClearCommands(ObjectId object);
        // The weapons go to their stowed attachments and the combat stance is switched off; true
        // when that changed the creature's appearance.
        virtual bool StowWeapons(ObjectId creature);
        virtual void ReapplyAppearance(ObjectId creature);
        // --- the steps of putting a participant back ---
        // Bit 0 of "AMBIENT_SYSTEM_STATE" set and the pattern in "AMBIENT_ANIM_PATTERN".
        virtual void SetAmbientPattern(ObjectId creature, int32_t pattern);
        virtual bool HasAnimationObject(ObjectId creature);
        // A party member moves to a free position near it (when one is found); any other creature
        // is placed again where it stands.
        virtual void StandFree(ObjectId creature, bool partyMember);
        virtual bool TakesPartInAmbientLife(ObjectId creature);
        // Script event 1026 from the creature to itself, and one frame update of the creature.
        virtual void PostAmbientResume(ObjectId creature);
        virtual void RunFrameUpdate(ObjectId creature);
        virtual void PlayReleaseAnimation(ObjectId creature);
        // The animation object takes the object's position and orientation.
        virtual void SyncAnimationObject(ObjectId creature);
        // Movement, look-at tracking and AI go on.
        virtual void ResumeCreature(ObjectId creature);
        // The look controller goes back to rest with no target, the one the dialogue gave included.
        virtual void ResetLookAt(ObjectId object);
        // The dead creatures of the current area that can be interacted with lose their effects of
        // effect type 2.
        virtual void RemoveCorpseEffects();
        // The ambient dialogue manager.
        virtual void StopAmbientDialogs(ObjectId object);
        virtual void StartAmbientDialog(ObjectId owner, CConversation* conversation, bool wasInDialogMode);
        virtual bool PlayAmbientLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line);
        // The dialogue mode (game mode 4); null without one.
        virtual GameModeDialogData::DialogueMode* GetDialogueMode();
    };

    // Without an environment the running game's is used.
    explicit CConversation(Environment* environment = nullptr);
    ~CConversation() override;
    CConversation(const CConversation&) = delete;
    CConversation& operator=(const CConversation&) = delete;

    static Environment& RunningGame();

    bool Open(ObjectId ownerId, ObjectId listenerId, const YDBase::YDString& name);
    bool ChooseStartLine() override;
    bool Begin() override;
    bool EnterDialogMode();
    bool SetAmbientMode(bool ambient);
    bool Advance(int32_t reply) override;
    bool GatherReplies(int32_t npcLine) override;
    bool ShowLine(int32_t line);
    bool IsLineAvailable(int32_t line);
    // The owner's script and the plot manager; false when either failed.
    bool RunAction(const ConversationFile::Action& action);
    void ApplyObjectSwitches(int32_t line, Phase phase);
    // -1 when the tag names no object. `memberIndex` -1: none given.
    ObjectId ResolveSpeakerTag(const YDBase::YDString& tag, ObjectId ownerId, bool includeInactive,
                               int32_t memberIndex = -1);
    // The voice-over base path "<folder>/VO/<id>" with "_f" or "_m"; false when the folder is
    // not a plain relative folder.
    bool GetVoiceOverPath(uint32_t stringId, const YDBase::YDString& folder, YDBase::YDString& path,
                          YDBase::YDString& name);
    bool GetVoiceOverPath(uint32_t stringId, YDBase::YDString& path, YDBase::YDString& name) override
    {
        return GetVoiceOverPath(stringId, GetVoiceOverFolder(), path, name);
    }
    // The creature's form: the voice-over named by its line.
    bool GetVoiceOverPath(const YDBase::YDString& voiceOverName, YDBase::YDString& path,
                          YDBase::YDString& facialAnimation) override;
    // Whether the folder may be joined to a path: relative, no "..", no drive.
    static bool IsPlainFolder(const YDBase::YDString& folder);

    // --- participants ---
    bool IsParticipant(ObjectId object) const override;
    void AddParticipant(ObjectId object) override;
    bool TakeParticipant(ObjectId object) override;
    void MarkParticipantForRelease(ObjectId object);
    bool ReleaseParticipant(ObjectId object);
    bool ReleaseParticipants(bool onlyMarked) override;
    void PurgeMarkedParticipants() override;
    void RemoveParticipant(ObjectId object);
    void RemoveCorpseEffects() override;
    const YDBase::YDDynArray<ConversationParticipant>& GetParticipants() const { return m_participants; }
    // The participant's record (its pose carries over between line cutscenes); null when none.
    ConversationParticipant* FindParticipantRecord(ObjectId object) { return FindParticipant(object); }

    // --- lines ---
    YDBase::YDString GetName() const override { return m_resref; }
    ObjectId GetOwnerId() const override { return m_ownerId; }
    ObjectId GetListenerId() const { return m_listenerId; }
    ObjectId GetPlayerId() const { return m_playerId; }
    int32_t GetLineCount() const override { return m_file.GetLineCount(); }
    TlkString GetLineText(int32_t line) const { return m_file.GetText(line); }
    uint32_t GetLineStringId(int32_t line) const override { return m_file.GetText(line).GetStringId(); }
    YDBase::YDString GetLineTextString(int32_t line) const override;
    bool HasLineText(int32_t line) const override;
    ObjectId GetLineSpeaker(int32_t line);
    ObjectId GetLineListener(int32_t line);
    YDBase::YDString GetSpeakerTag(int32_t line) const { return m_file.GetString(line, ConversationFile::SpeakerLabel); }
    int32_t GetSpeakerAnimation(int32_t line) const override
    {
        return m_file.GetInt(line, ConversationFile::AnimationLabel, -1);
    }
    bool GetEndAnimationFlag(int32_t line) const override
    {
        return m_file.GetFlag(line, ConversationFile::EndAnimationLabel);
    }
    int32_t GetReplyIcon(int32_t line) const override { return m_file.GetInt(line, ConversationFile::IconLabel, 0); }
    bool IsFirstReply(int32_t line) const override { return m_file.GetFlag(line, ConversationFile::FirstReplyLabel); }
    YDBase::YDString GetStageName(int32_t line) const override
    {
        return m_file.GetString(line, ConversationFile::StageLabel);
    }
    YDBase::YDString GetSlideshowPicture(int32_t line) const override
    {
        return m_file.GetString(line, ConversationFile::PictureLabel);
    }
    bool IsTextOnlyLine(int32_t line) const override { return m_file.GetFlag(line, ConversationFile::TextOnlyLabel); }
    bool IsAmbientLine(int32_t line) const { return m_file.GetFlag(line, ConversationFile::AmbientLabel); }
    bool IsHiddenLine(int32_t line) const { return m_file.GetFlag(line, ConversationFile::HiddenLabel); }
    bool HasCutsceneReference(int32_t line) const;
    bool HasLineCutscene(int32_t line) const override { return HasCutsceneReference(line); }
    // The line's cutscene, loaded, bound to this conversation and set to start; null when the line
    // has none or it does not load (logged with its file).
    std::unique_ptr<GameModeDialogData::LineCutscene> StartLineCutscene(int32_t line) override;
    YDBase::YDString GetVoiceOverFolder() const override { return m_file.GetVoiceOverFolder(); }
    GFF4StructView GetLineView(int32_t line) const { return m_file.GetLine(line); }
    const ConversationFile& GetFile() const { return m_file; }

    int32_t GetCurrentLine() const { return m_currentLine; }
    int32_t GetStartLine() const { return m_startLine; }
    void SetStartStringId(int32_t stringId) { m_startStringId = stringId; }
    uint32_t GetSkipCount() const { return m_skipCount; }
    bool IsAmbient() const { return m_ambient; }
    // A line is being walked: the conversation's own calls are on the stack, so whoever ends it
    // now must keep it alive until they return.
    bool IsWalking() const { return m_walkDepth != 0; }
    bool IsInDialogMode() const { return m_inDialogMode; }
    float* GetCutsceneOffset() { return m_cutsceneOffset; }

private:
    bool FindFirstStartLine();
    // The first available NPC line among the lines; -1 for none.
    int32_t FindStartLine(const std::vector<int32_t>& lines);
    std::vector<int32_t> GetChildren(int32_t line) const;
    // A line that holds something to show: not hidden, with text or a cutscene.
    bool HasContent(int32_t line) const;
    bool CheckConditionScript(int32_t line);
    bool CheckPlotCondition(int32_t line);
    bool WasUsedThisGame(int32_t line);
    bool WasUsedThisConversation(int32_t line) const;
    void MarkUsedThisGame(int32_t line);
    void MarkUsedThisConversation(int32_t line);
    bool RunLineAction(int32_t line) { return RunAction(m_file.GetLineAction(line)); }
    // The first steps of showing a line once the start line is chosen: false ends the walk with
    // `result`; true goes on to the common tail, `passed` telling whether the line was shown.
    bool ShowLineHead(int32_t line, bool& passed, bool& result);
    // Offers the line's replies; true when there is nothing to offer and the walk goes on with
    // `advanceReply` (a reply line, or -1).
    bool GatherOneLine(int32_t npcLine, int32_t& advanceReply);
    // Takes the reply and finds the next line; false ends the conversation.
    bool AdvanceOneStep(int32_t reply, int32_t& nextLine);
    ConversationParticipant* FindParticipant(ObjectId object);
    GameModeDialogData::DialogueMode* Mode() { return m_env->GetDialogueMode(); }

    Environment* m_env;
    YDBase::YDString m_resref;
    YDResMan::ResourceHandle m_handle;
    std::vector<uint8_t> m_bytes;
    ConversationFile m_file;
    ObjectId m_ownerId = InvalidObjectId;
    ObjectId m_listenerId = InvalidObjectId;
    ObjectId m_playerId = InvalidObjectId;
    bool m_inDialogMode = false;
    bool m_ambient = false;
    int32_t m_currentLine = -1;
    int32_t m_startLine = -1;
    int32_t m_startStringId = -1;
    YDBase::YDDynArray<int32_t> m_onceLines;
    YDBase::YDDynArray<ConversationParticipant> m_participants;
    float m_cutsceneOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_skipCount = 0;
    bool m_destroying = false;
    uint32_t m_walkDepth = 0;
    friend struct ConversationWalk;
};
