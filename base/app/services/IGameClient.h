#pragma once
// What the application frame asks of the game layer (the game client, its options and its game
// modes). The game layer implements these and the program's entry registers them (AppServices.h);
// the base class answers as a program without a game layer would.

#include "base/text/YDString.h"

#include <cstdint>

class IGUISystem;

namespace Ydrin
{
class IGameClient
{
public:
    virtual ~IGameClient() = default;

    // Creates the game services; false fails the start-up step "Game".
    virtual bool Initialize() { return true; }
    // Starts the first game mode (the pre-game mode, or the cutscene to run).
    virtual void StartFirstGameMode() {}
    // The game's frame; true asks the application to end the game.
    virtual bool Update() { return false; }
    // Leaves the current game mode and shuts the client down (shutdown step "Game").
    virtual void Shutdown() {}
    // The telemetry events of a shutdown.
    virtual void SendShutdownTelemetry() {}

    // Loads the core talk table and titles the window, before a failure box is shown.
    virtual void PrepareFailureTexts() {}
    // A string of the talk tables; empty when it is not there.
    virtual YDBase::YDString GetTalkTableString(uint32_t /*stringId*/) { return {}; }

    // The current game mode, -1 when there is none.
    virtual int32_t GetGameMode() const { return -1; }
    virtual void ClearAutoLoginFlag() {}
    // Pending action 1: resume the last game.
    virtual void ResumeGame() {}
    // Pending action 2: load an external save by name.
    virtual void LoadExternalSave(const YDBase::YDString& /*saveName*/) {}
    // A restart saves first: the save request to the save/load model (a SaveGameMessage with
    // slot, save type and name), one step of the game-mode controller with the given frame time,
    // and whether the loading mode has reported the save finished.
    virtual void RequestRestartSave(int32_t /*slot*/, int32_t /*saveType*/, const YDBase::YDString& /*saveName*/) {}
    virtual void StepGameModes(int32_t /*frameTime*/) {}
    virtual bool IsRestartSaveFinished() const { return true; }

    // The interface's frame, from the graphics front end's frame step (real time capped at 0.1 s).
    virtual void UpdateGUI(float /*realSeconds*/, float /*worldSeconds*/) {}
    // The world clock's time of the last frame (0 while paused).
    virtual float GetWorldFrameTime() const { return 0.0f; }
    // Quitting from a running game: the automatic save, written before this returns.
    virtual void SaveBeforeExit() {}
    // Whether a game runs (a module is loaded), so that quitting saves it first.
    virtual bool IsGameRunning() const { return false; }

    // Hands the GUI system to the client, which keeps it and initialises it in the options' language;
    // the result (the initialisation's) is the start-up step's.
    virtual bool SetGUISystem(IGUISystem* /*system*/) { return true; }
    virtual IGUISystem* GetGUISystem() const { return nullptr; }
    // Deletes the GUI system (shutdown step "GUI").
    virtual void DeleteGUISystem() {}

    // System pause of the area streaming.
    virtual bool IsPaused() const { return false; }
    virtual void SetPaused(bool /*pause*/, bool /*userPause*/) {}
    // True while the area of the player has streaming work outstanding.
    virtual bool IsPlayerAreaStreaming() const { return false; }
    // The module's resource layers hear of a texture level change.
    virtual void OnTextureLevelChanged(int32_t /*oldLevel*/, int32_t /*newLevel*/) {}
    // The renderer's graphics detail level changed.
    virtual void OnDetailLevelChanged() {}

    // Committed options that the world shows: creatures apply their appearance again (gore), and
    // placed objects and the journal rebuild their plot markers and lists (plot assist).
    virtual void RefreshCreatureAppearances() {}
    virtual void RefreshPlotMarkers() {}
    // Queues a script event of that type on the module, from and to the module, with no delay;
    // nothing without a module.
    virtual void QueueModuleEvent(int32_t /*eventType*/) {}
};

// The options object of the game layer: every option is a named value.
class IClientOptions
{
public:
    virtual ~IClientOptions() = default;

    // Creates the option objects and loads the options file (once).
    virtual bool CreateAndLoad() { return true; }
    virtual bool Exists() const { return false; }
    // Writes the options that differ from their defaults.
    virtual bool Save() { return true; }
    // Deletes the option objects (shutdown step "Utilities").
    virtual void Delete() {}

    virtual YDBase::YDString GetString(const char16_t* /*name*/) const { return {}; }
    virtual void SetString(const char16_t* /*name*/, const YDBase::YDString& /*value*/) {}
    virtual int32_t GetInt(const char16_t* /*name*/) const { return 0; }
    virtual void SetInt(const char16_t* /*name*/, int32_t /*value*/) {}
    virtual bool GetBool(const char16_t* /*name*/) const { return false; }
    virtual void SetBool(const char16_t* /*name*/, bool /*value*/) {}
    virtual float GetFloat(const char16_t* /*name*/) const { return 0.0f; }
    // The folder of the options file, ending in a separator; empty without options.
    virtual YDBase::YDString GetSettingsFolder() const { return {}; }

    // Sends the options the commit message (apply, store and request the display change).
    virtual void CommitOptions() {}
    // Hands the volume options to the audio director.
    virtual void ApplyVolumes() {}
    // The gamma that the `Gamma` option stands for.
    virtual float GetGammaRampValue() const { return GammaRampValue(GetFloat(u"Gamma")); }
    // The slider's 0 to 1 maps to gamma 0.5 to 3, with 1 at the middle.
    static float GammaRampValue(float slider) { return slider < 0.5f ? slider + 0.5f : (slider - 0.5f) * 4.0f + 1.0f; }
    // The graphics start-up's machine-dependent video defaults, from the adapter's video memory.
    virtual void SetVideoDefaults(uint32_t /*videoMemoryMegabytes*/) {}
    // Whether the options file held video keys; without it (a first start) the video defaults
    // are the player's settings.
    virtual bool WasVideoSectionRead() const { return true; }

    // The machine's video defaults for its video memory.
    struct VideoDefaults
    {
        int32_t detailLevel;
        int32_t texturePack;
        bool frameBufferEffects;
    };
    static VideoDefaults VideoDefaultsFor(uint32_t megabytes)
    {
        if (megabytes < 256)
            return {0, 0, false};
        if (megabytes == 256)
            return {1, 1, true};
        if (megabytes <= 512)
            return {2, 2, true};
        return {3, 2, true};
    }
};
}
