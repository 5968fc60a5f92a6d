#pragma once
// The payloads of a game-mode switch. The controller owns the payload it is handed and deletes it
// through the base when it is replaced or consumed.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>

class GameModeData
{
public:
    virtual ~GameModeData() = default;
};

// The loading mode's work (mode 9): start a module, load a save, write one or swap the area list.
class GameModeLoadingData final : public GameModeData
{
public:
    enum Kind : int16_t
    {
        LoadSave = 2,
        Save = 3,
        AreaListSwap = 7,
        StartModule = 8,
    };

    explicit GameModeLoadingData(int16_t kind) : m_kind(kind) {}

    int16_t GetKind() const { return m_kind; }

    // A save: the slot, the save type, the external copy path and the save name.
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

private:
    int16_t m_kind;
};

// The pre-game mode's first screen (62 credits, or -1).
class GameModePregameData final : public GameModeData
{
public:
    explicit GameModePregameData(int32_t firstScreen) : firstScreen(firstScreen) {}
    int32_t firstScreen;
};

// The cutscene to play in the cutscene mode.
class GameModeCutsceneData final : public GameModeData
{
public:
    explicit GameModeCutsceneData(const YDBase::YDString& file) : file(file) {}
    YDBase::YDString file;
};
