#pragma once
// CAmbientDialogManager: conversations played in the world without the dialogue mode. A
// conversation that reaches a line spoken over a character's head is handed over here; from then
// on the manager owns it, one running dialogue per owner. Each line is prepared (its lip-sync and
// event-project resources requested), played once they have loaded (voice-over on the speaker,
// floating text over its head, the speaker's animation, speaker and listener looking at each
// other), timed, and followed by the conversation's next line until it cannot go on; then the
// conversation is destroyed, which runs its end action.
//
// Lines are heard only near the player's creature and in its area; farther away they pass
// silently, one per update. Nothing advances while the game is paused or runs a mode other than
// the explore and combat modes. The running dialogues are saved with the module ("AMBD", list
// 16530 of "MODU") and started again, at the saved line, by the first update after a load.
//
// What the manager needs of the running game goes through its Environment, whose defaults answer
// from the game; tests hand in their own.
//
// Update thread only.

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

class CConversation;
class GFF4Document;
class GFF4Struct;
class GFF4StructDefinition;

namespace Math
{
class Vector3f;
}

// One running ambient conversation.
struct AmbientDialog
{
    ObjectId owner = InvalidObjectId;
    ObjectId speaker = InvalidObjectId;
    ObjectId listener = InvalidObjectId;
    std::unique_ptr<CConversation> conversation;
    float lineTimer = 0.0f;
    // The world time when the dialogue started: the older of two dialogues that need the same
    // speaker gives way.
    double startTime = 0.0;
    int32_t floaty = -1;
    bool endAnimation = false;
    int32_t line = -1;
    bool prepared = false;
    bool eventGroupLoaded = false;
    YDResMan::ResourceHandle lipSync;
    YDResMan::ResourceHandle eventProject;

    AmbientDialog();
    ~AmbientDialog();
    AmbientDialog(const AmbientDialog&) = delete;
    AmbientDialog& operator=(const AmbientDialog&) = delete;

    // The line's resources have come in (loaded or failed); the event project is not waited for
    // once the event group is loaded.
    template <class IsFinished>
    bool IsReady(IsFinished&& finished) const
    {
        return prepared && finished(lipSync) && (eventGroupLoaded || finished(eventProject));
    }
};

class CAmbientDialogManager
{
public:
    // Seconds a line stays up; a voiced line at least the short time and never before its voice
    // has finished.
    static constexpr float LineSeconds = 7.0f;
    static constexpr float VoicedLineSeconds = 2.0f;
    // How far from the player's creature a line is still heard.
    static constexpr float HearingDistance = 35.0f;
    static constexpr uint32_t ResourcePriority = 2;
    static constexpr int32_t FloatyKind = 3;
    static constexpr uint32_t FloatyColour = 0xFFFFFFu;
    // The animation a speaker ends its line with when the line asks for it.
    static constexpr int32_t EndAnimation = 1;
    // Above this subtitles level a voiced line also shows its text.
    static constexpr int32_t SubtitlesWithVoice = 1;
    // The module struct's list of saved dialogues and the labels of its "AMBD" elements.
    static constexpr uint32_t SaveListLabel = 16530;
    static constexpr uint32_t OwnerLabel = 16531;
    static constexpr uint32_t SpeakerLabel = 16532;
    static constexpr uint32_t ConversationLabel = 16533;
    static constexpr uint32_t StringIdLabel = 16534;

    // The running game as the manager sees it.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        // --- the game ---
        virtual double GetWorldTime();
        virtual bool IsPaused();
        // Whether the running game mode lets ambient lines play (the explore and combat modes).
        virtual bool IsPlayMode();
        // The dialogue mode runs, is not finished and has the object in its conversation.
        virtual bool IsHeldByDialogueMode(ObjectId object);
        virtual int32_t GetSubtitlesLevel();
        // A conversation that answers from the running game.
        virtual std::unique_ptr<CConversation> CreateConversation();
        // --- objects ---
        virtual ObjectId GetPlayerCreature();
        // The creature's area and position; false when the object is no creature.
        virtual bool GetCreaturePlace(ObjectId creature, ObjectId& area, Math::Vector3f& position);
        virtual void PlayAnimation(ObjectId creature, int32_t animation);
        // The creature looks at the target; InvalidObjectId clears its look-at target.
        virtual void LookAt(ObjectId creature, ObjectId target);
        // --- resources, sound and voice ---
        virtual YDResMan::ResourceHandle RequestResource(const YDBase::YDString& name);
        // Loaded or failed; an empty handle (nothing to load) counts as finished.
        virtual bool IsResourceFinished(const YDResMan::ResourceHandle& handle);
        virtual void LoadEventGroup(const YDBase::YDString& group);
        virtual void UnloadEventGroup(const YDBase::YDString& group);
        // Hands the lip-sync data to the facial animation under the voice-over name.
        virtual void AddLipSync(const YDBase::YDString& voiceOverName, const YDResMan::ResourceHandle& handle);
        // Plays the line's voice-over on the speaker; whether it started.
        virtual bool PlayVoiceOver(ObjectId speaker, CConversation& conversation, const YDBase::YDString& name,
                                   const YDBase::YDString& path);
        virtual bool IsVoiceActive(ObjectId speaker);
        virtual bool IsVoiceFinished(ObjectId speaker);
        virtual void StopVoice(ObjectId speaker, bool skipped);
        // --- floating texts ---
        virtual int32_t CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour,
                                     float value);
        virtual void DestroyFloaty(int32_t floaty);
    };

    // A saved dialogue waiting for the next update to start again.
    struct RestartEntry
    {
        ObjectId owner = InvalidObjectId;
        ObjectId listener = InvalidObjectId;
        YDBase::YDString conversation;
        int32_t stringId = -1;
    };

    // Without an environment the running game's is used.
    explicit CAmbientDialogManager(Environment* environment = nullptr);
    ~CAmbientDialogManager();
    CAmbientDialogManager(const CAmbientDialogManager&) = delete;
    CAmbientDialogManager& operator=(const CAmbientDialogManager&) = delete;

    // The manager of the process, made on first use, unless one was installed.
    static CAmbientDialogManager* GetInstance();
    // Installs the caller's manager in place of the process one; null goes back to it.
    static void SetInstance(CAmbientDialogManager* manager);
    static Environment& RunningGame();

    // The owner's conversation turned ambient: the manager takes it over. `eventGroupLoaded`:
    // it comes from the dialogue mode, which has loaded its voice-over event group.
    void StartDialog(ObjectId owner, CConversation* conversation, bool eventGroupLoaded);
    // One ambient line of the owner's conversation; false when it cannot be spoken.
    bool PlayLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line);
    // Every dialogue (`all`), or those owned by the object or having it as participant.
    // `skipped`: cut short rather than played out.
    void StopDialogs(ObjectId object, bool all, bool skipped);
    void StopDialog(ObjectId owner, bool skipped);
    void Update(float seconds);

    // The module's save: the "AMBD" list of the running dialogues, and its reading into the
    // restart list.
    void SaveState(GFF4Struct& module) const;
    void LoadState(const GFF4Struct& module);
    // Declares "AMBD" and the module's list field; false when the document refuses the struct.
    static bool DeclareSaveStructs(GFF4StructDefinition& module, GFF4Document& document);

    // --- state for the program and tests ---
    const AmbientDialog* FindDialog(ObjectId owner) const;
    // The owners of the running dialogues, in table order.
    std::vector<ObjectId> GetOwners() const;
    int32_t GetDialogCount() const { return m_dialogs.Size(); }
    const YDBase::YDDynArray<RestartEntry>& GetRestartList() const { return m_restart; }
    bool IsSuspended() const { return m_suspended; }

private:
    AmbientDialog* Find(ObjectId owner) const;
    bool PrepareLine(ObjectId owner, ObjectId speaker, ObjectId listener, int32_t line);
    bool PlayPreparedLine(AmbientDialog& dialog);
    bool IsReady(const AmbientDialog& dialog) const;
    // Whether the speaker is heard: a creature in the player's area, near enough.
    bool IsWithinHearing(ObjectId speaker);
    void SuspendLines();
    void UpdateDialog(ObjectId owner, AmbientDialog& dialog, float seconds);
    void RestartSaved(const RestartEntry& entry);
    bool IsRegistered(const CConversation* conversation) const;
    bool IsRetired(const CConversation* conversation) const;
    void DestroyRetired();

    Environment* m_env;
    bool m_suspended = false;
    YDBase::YDHashMap<ObjectId, AmbientDialog*> m_dialogs;
    YDBase::YDDynArray<RestartEntry> m_restart;
    // Conversations stopped in the middle of their own walk (a line's script cleared the ambient
    // dialogues): destroyed once the walk has returned.
    std::vector<std::unique_ptr<CConversation>> m_retired;
};

// The module's save reaches the manager's "AMBD" list through this registration.
void RegisterAmbientDialogSave();
