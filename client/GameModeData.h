#pragma once
// The payloads of a game-mode switch. The controller owns the payload it is handed: the mode that
// takes it moves what it needs out of it (SetData), and the controller then deletes the emptied
// payload; a payload that is dropped, replaced or refused is released and deleted at once.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class GameModeCutsceneData;
class GameModeDialogData;
class GameModeLoadingData;
class GameModePregameData;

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
        // An area transition whose kind the loading mode decides.
        AreaListSwap = 7,
        StartModule = 8,
    };

    explicit GameModeLoadingData(int16_t kind)
        : saveObjectCommands(kind == Save), loadObjectCommands(kind == LoadSave), m_kind(kind)
    {
    }

    GameModeLoadingData* AsLoadingData() override { return this; }
    int16_t GetKind() const { return m_kind; }
    // A move between areas: a newer one takes the place of one still waiting.
    bool IsAreaMove() const { return m_kind == AreaSwap || m_kind == AreaTransition || m_kind == AreaListSwap; }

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

// The pre-game mode's first screen (62 credits, or -1).
class GameModePregameData final : public GameModeData
{
public:
    explicit GameModePregameData(int32_t firstScreen) : firstScreen(firstScreen) {}
    GameModePregameData* AsPregameData() override { return this; }
    int32_t firstScreen;
};

// The cutscene to play in the cutscene mode.
class GameModeCutsceneData final : public GameModeData
{
public:
    explicit GameModeCutsceneData(const YDBase::YDString& file) : file(file) {}
    GameModeCutsceneData* AsCutsceneData() override { return this; }
    YDBase::YDString file;
};

// The conversation of the dialogue mode (mode 4). The conversation itself is the story side's;
// the payload only owns it until the dialogue mode takes it.
class GameModeDialogData : public GameModeData
{
public:
    class Conversation
    {
    public:
        virtual ~Conversation() = default;
    };

    GameModeDialogData(int32_t value, std::unique_ptr<Conversation> conversation)
        : value(value), conversation(std::move(conversation))
    {
    }
    void Release() override { conversation.reset(); }
    GameModeDialogData* AsDialogData() override { return this; }

    int32_t value;
    std::unique_ptr<Conversation> conversation;
};
