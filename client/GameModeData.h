#pragma once
// The payloads of a game-mode switch. The controller owns the payload it is handed: the mode that
// takes it moves what it needs out of it (SetData), and the controller then deletes the emptied
// payload; a payload that is dropped, replaced or refused is released and deleted at once.

#include "base/containers/YDDynArray.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class GameModeCutsceneData;
class GameModeDialogData;
class GameModeLoadingData;
class GameModePregameData;
namespace YD
{
class Cutscene;
}

namespace GUI
{
struct DialogBoxDescription;
}

class GameModeData
{
public:
    virtual ~GameModeData() = default;
    // Frees what the payload owns (a conversation, a dialog description); the payload object
    // itself stays for its owner to delete.
    virtual void Release() {}

    // The payload itself when it is of that kind, else null.
    virtual GameModeCutsceneData* AsCutsceneData() { return nullptr; }
    virtual GameModeDialogData* AsDialogData() { return nullptr; }
    virtual GameModeLoadingData* AsLoadingData() { return nullptr; }
    virtual GameModePregameData* AsPregameData() { return nullptr; }
};

// The loading mode's work (mode 9): start a module, load a save, write one or move between areas.
class GameModeLoadingData final : public GameModeData
{
public:
    enum Kind : int16_t
    {
        LoadSave = 2,
        Save = 3,
        AreaSwap = 4,
        AreaTransition = 5,
        // Entering the world after a load, a swap or a transition (the loading mode's own kind).
        Finishing = 6,
        // An area transition whose kind (a swap or a transition in the list) the loading mode
        // decides.
        UndecidedTransition = 7,
        StartModule = 8,
    };

    explicit GameModeLoadingData(int16_t kind)
        : saveObjectCommands(kind == Save), loadObjectCommands(kind == LoadSave), m_kind(kind)
    {
    }

    GameModeLoadingData* AsLoadingData() override { return this; }
    int16_t GetKind() const { return m_kind; }
    // A move between areas: a newer one takes the place of one still waiting.
    bool IsAreaMove() const { return m_kind == AreaSwap || m_kind == AreaTransition || m_kind == UndecidedTransition; }

    // A save: the slot and the save type in `values`, then in `names` the external copy path and
    // the save name (the save's name and its description, in that order).
    static GameModeLoadingData* ForSave(int32_t slot, int32_t saveType, const YDBase::YDString& copyPath,
                                        const YDBase::YDString& saveName)
    {
        auto* data = new GameModeLoadingData(Save);
        data->values.Add(slot);
        data->values.Add(saveType);
        data->names.Add(copyPath);
        data->names.Add(saveName);
        return data;
    }

    YDBase::YDDynArray<int32_t> values;
    YDBase::YDDynArray<YDBase::YDString> names;
    // The save storage stays after the module unloads (a load that follows).
    bool keepSaveStorage = false;
    // Whether placed objects write their command queues and action states with the save this job
    // writes, and read them back from the save it loads. Only a save and the load of a save carry
    // them; other jobs write the empty forms and read none, so objects moved by them start idle.
    bool saveObjectCommands;
    bool loadObjectCommands;

private:
    int16_t m_kind;
};

// The start menu's request: a screen to show on entry (62 credits, or -1) and a dialog to show on
// entry (a failed load's), which the payload owns until the mode takes it.
class GameModePregameData final : public GameModeData
{
public:
    explicit GameModePregameData(int32_t firstScreen, std::unique_ptr<GUI::DialogBoxDescription> dialog = nullptr);
    ~GameModePregameData() override;
    GameModePregameData* AsPregameData() override { return this; }
    void Release() override;
    int32_t firstScreen;
    std::unique_ptr<GUI::DialogBoxDescription> dialog;
};

// The cutscene to play in the cutscene mode. The payload made by the cutscene player holds the
// loaded cutscene, whose type lives above the game modes: the player gives the way to destroy it,
// and the payload destroys a cutscene that nobody took.
class GameModeCutsceneData final : public GameModeData
{
public:
    using CutsceneDeleter = void (*)(YD::Cutscene*);
    using HeldCutscene = std::unique_ptr<YD::Cutscene, CutsceneDeleter>;

    explicit GameModeCutsceneData(const YDBase::YDString& file) : file(file) {}
    GameModeCutsceneData(const YDBase::YDString& file, YD::Cutscene* cutscene, CutsceneDeleter deleter)
        : file(file), m_cutscene(cutscene, deleter)
    {
    }
    // The payload of the named cutscene, loaded by the installed cutscene player; null when it
    // does not load (a cutscene in its failed state is destroyed there), so no switch happens.
    static std::unique_ptr<GameModeCutsceneData> Create(const YDBase::YDString& name);

    GameModeCutsceneData* AsCutsceneData() override { return this; }
    void Release() override { m_cutscene.reset(); }
    YD::Cutscene* GetCutscene() const { return m_cutscene.get(); }
    // The mode takes the cutscene over; the deleter goes with it.
    HeldCutscene TakeCutscene() { return std::move(m_cutscene); }

    YDBase::YDString file;

private:
    static void NoCutscene(YD::Cutscene*) {}
    HeldCutscene m_cutscene{nullptr, &NoCutscene};
};

// The conversation of the dialogue mode (mode 4). The conversation itself is the story side's,
// above the game modes: the dialogue mode reaches it through `Conversation`, a line's cutscene
// through `LineCutscene`, and the conversation reaches the mode back through `DialogueMode`. The
// payload owns the conversation until the dialogue mode takes it.
class GameModeDialogData : public GameModeData
{
public:
    // A line index that stands for "the conversation ends here" among the replies.
    static constexpr int32_t EndReply = -1;

    // The cutscene that a conversation line plays in place of the close-up. The cutscene player
    // implements it; without one no line has a cutscene.
    class LineCutscene
    {
    public:
        virtual ~LineCutscene() = default;
        // Puts the cutscene on the stage of that name (empty: where it stands) and starts it.
        virtual void PlaceOnStage(const YDBase::YDString& /*stage*/) {}
        virtual void Play() {}
        // False once it has ended.
        virtual bool Update(float /*seconds*/) { return false; }
        virtual bool IsFinished() const { return true; }
        // Whether it plays (state 3); only a playing cutscene skips to a marker.
        virtual bool IsPlaying() const { return false; }
        // False when no skip marker lies ahead.
        virtual bool SkipToNextMarker() { return false; }
        virtual void SetSkipped() {}
        virtual bool IsParticipant(ObjectId /*object*/) const { return false; }
        virtual float GetDuration() const { return 0.0f; }
        // Header flag 5018: a text-only line keeps its own short time, and a Continue is offered.
        virtual bool HasTextOnlyTiming() const { return false; }
        // The box of the participants, corners (x, y, z) low then high; false when it has none.
        virtual bool GetParticipantBox(float* /*low*/, float* /*high*/) const { return false; }
        // Where the cutscene's camera stands and looks, and its field of view in degrees, while
        // it plays with a camera of its own; false otherwise.
        virtual bool GetCamera(Math::Vector3f& /*position*/, Math::Quaternion& /*orientation*/,
                               float& /*fieldOfView*/) const
        {
            return false;
        }
    };

    // What the dialogue mode asks of its conversation. Line indices index the conversation's line
    // list; an index outside it reads as an empty line.
    class Conversation
    {
    public:
        virtual ~Conversation() = default;
        virtual bool ChooseStartLine() { return false; }
        virtual bool Begin() { return false; }
        virtual bool Advance(int32_t /*reply*/) { return false; }
        virtual bool GatherReplies(int32_t /*npcLine*/) { return false; }
        virtual YDBase::YDString GetName() const { return {}; }
        virtual ObjectId GetOwnerId() const { return InvalidObjectId; }
        virtual int32_t GetLineCount() const { return 0; }
        // The talk-table string id of the line's text (-1 none) and its literal text.
        virtual uint32_t GetLineStringId(int32_t /*line*/) const { return 0xFFFFFFFFu; }
        virtual YDBase::YDString GetLineTextString(int32_t /*line*/) const { return {}; }
        virtual bool HasLineText(int32_t /*line*/) const { return false; }
        virtual int32_t GetSpeakerAnimation(int32_t /*line*/) const { return -1; }
        virtual bool GetEndAnimationFlag(int32_t /*line*/) const { return false; }
        virtual int32_t GetReplyIcon(int32_t /*line*/) const { return 0; }
        virtual bool IsFirstReply(int32_t /*line*/) const { return false; }
        virtual YDBase::YDString GetStageName(int32_t /*line*/) const { return {}; }
        virtual YDBase::YDString GetSlideshowPicture(int32_t /*line*/) const { return {}; }
        virtual bool IsTextOnlyLine(int32_t /*line*/) const { return false; }
        virtual YDBase::YDString GetVoiceOverFolder() const { return {}; }
        // False when the folder is refused or there is no voice for the line.
        virtual bool GetVoiceOverPath(uint32_t /*stringId*/, YDBase::YDString& /*path*/, YDBase::YDString& /*name*/)
        {
            return false;
        }
        // The line's cutscene, made and started for it; null when it has none or it cannot be read.
        virtual std::unique_ptr<LineCutscene> StartLineCutscene(int32_t /*line*/) { return nullptr; }
        // Whether the line names a cutscene, readable or not.
        virtual bool HasLineCutscene(int32_t /*line*/) const { return false; }
        virtual bool IsParticipant(ObjectId /*object*/) const { return false; }
        virtual void AddParticipant(ObjectId /*object*/) {}
        virtual bool TakeParticipant(ObjectId /*object*/) { return true; }
        virtual void PurgeMarkedParticipants() {}
        virtual bool ReleaseParticipants(bool /*onlyMarked*/) { return true; }
        virtual void RemoveCorpseEffects() {}
    };

    // The dialogue mode as its conversation calls it.
    class DialogueMode
    {
    public:
        virtual ~DialogueMode() = default;
        virtual bool StartConversation() = 0;
        virtual void ShowStatement(ObjectId speaker, int32_t line) = 0;
        virtual void EndConversation() = 0;
        // The conversation turned ambient: the mode lets go of it without destroying it.
        virtual void DetachConversation(Conversation* conversation) = 0;
        virtual void SetResponses(const YDBase::YDDynArray<int32_t>& replies, bool continueFlag) = 0;
        virtual void SetCurrentNPCLine(int32_t line) = 0;
        virtual void SetLineTimer(float seconds) = 0;
    };

    GameModeDialogData(int32_t value, std::unique_ptr<Conversation> conversation)
        : value(value), conversation(std::move(conversation))
    {
    }
    void Release() override { conversation.reset(); }
    GameModeDialogData* AsDialogData() override { return this; }
    bool IsSlideShow() const { return value == 1; }

    // The payload of a conversation started by an object (owner and listener) or a slide show (no
    // owner); null when the conversation does not open. Made by the story side.
    static GameModeDialogData* CreateForConversation(ObjectId ownerId, ObjectId listenerId,
                                                     const YDBase::YDString& name, int32_t slideShow);

    // 1 for a slide show, else 0.
    int32_t value;
    std::unique_ptr<Conversation> conversation;
};
