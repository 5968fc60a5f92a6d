#pragma once
// GameModeLoading (mode 9): carries out a GameModeLoadingData over the following frames, one step
// per update: starting a module (kind 8), loading a save (2), writing one (3) or swapping the area
// list (7). The steps of each kind are registered by the layers that do the work (module loading, save
// storage); a kind without steps finishes at its first update. A step answers Again to run in the
// next frame too, Done to go on to the next step, or an error code, which ends the work with a
// dialog. When the work ends the mode asks for the mode that ran before it.

#include "gamemodes/GameMode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GameModeLoadingData;

class GameModeLoading final : public GameMode
{
public:
    enum StepResult : int32_t
    {
        Again = 0,
        Done = 1,
        // Error codes that the loading mode shows.
        ErrorNoModuleDescription = 17,
        ErrorAreaFailed = 18,
        ErrorSaveNotOpened = 33,
        ErrorVersion = 34,
        ErrorPlayerNotRestored = 35,
    };
    using Step = std::function<int32_t(GameModeLoading& mode, float frameSeconds)>;
    // A step of the game layer's work: it sees the mode's payload only.
    using WorkStep = int32_t (*)(GameModeLoadingData* data, float frameSeconds);

    // Replaces the steps of one kind of work.
    static void RegisterSteps(int16_t kind, std::vector<Step> steps);
    static void RegisterWork(int16_t kind, const std::vector<WorkStep>& steps);

    explicit GameModeLoading(GameCamera* rig = nullptr);
    ~GameModeLoading() override;

    // Takes a copy of the loading payload; any other kind is refused.
    bool SetData(GameModeData& data) override;
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;

    bool NeedsData() const override { return true; }
    // True when there is no work or it has ended.
    bool IsFinished() const override { return m_finished; }
    bool YieldsToQueuedMode() const override { return m_yieldRequested; }
    bool WantsWorldUpdate() const override { return false; }
    bool UpdatesModule() const override { return false; }
    bool UpdatesLevelOfDetail() const override { return m_updatesLevelOfDetail; }
    // The normal bands, with raw distances.
    void ApplyLodSettings() override;
    int16_t GetSubState() const override { return m_kind; }
    bool SetSubState(int16_t kind) override;
    // A step lets a queued request in before the work has ended.
    void SetYieldRequested(bool yield) { m_yieldRequested = yield; }
    void SetUpdatesLevelOfDetail(bool updates) { m_updatesLevelOfDetail = updates; }
    GameModeLoadingData* GetCurrentData() const { return m_data.get(); }
    // The kind of the current work (0 without one).
    int16_t GetOperationKind() const { return m_kind; }
    // The error that ended the work, 0 when none did.
    int32_t GetErrorCode() const { return m_error; }
    // The mode to return to when the work ends.
    void SetReturnMode(int32_t mode) { m_returnMode = mode; }

private:
    void Finish(int32_t error);

    std::unique_ptr<GameModeLoadingData> m_data;
    const std::vector<Step>* m_steps = nullptr;
    size_t m_nextStep = 0;
    int32_t m_returnMode = -1;
    int32_t m_error = 0;
    int16_t m_kind = 0;
    bool m_finished = true;
    bool m_yieldRequested = false;
    bool m_updatesLevelOfDetail = true;
};
