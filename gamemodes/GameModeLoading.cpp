#include "gamemodes/GameModeLoading.h"

#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "client/module/ModuleServices.h"

#include <map>

namespace
{
std::map<int16_t, std::vector<GameModeLoading::Step>>& StepTable()
{
    static std::map<int16_t, std::vector<GameModeLoading::Step>> table;
    return table;
}

const char16_t* ErrorText(int32_t error)
{
    switch (error)
    {
    case GameModeLoading::ErrorNoModuleDescription:
        return u"COULD NOT LOAD IFO";
    case GameModeLoading::ErrorAreaFailed:
        return u"LOAD AREA FAILED";
    case GameModeLoading::ErrorVersion:
        return u"VERSION MISMATCH";
    default:
        return nullptr;
    }
}
}

void GameModeLoading::RegisterSteps(int16_t kind, std::vector<Step> steps)
{
    StepTable()[kind] = std::move(steps);
}

void GameModeLoading::RegisterWork(int16_t kind, const std::vector<WorkStep>& steps)
{
    std::vector<Step> wrapped;
    wrapped.reserve(steps.size());
    for (const WorkStep step : steps)
        wrapped.emplace_back([step](GameModeLoading& mode, float seconds) { return step(mode.GetCurrentData(), seconds); });
    RegisterSteps(kind, std::move(wrapped));
}

GameModeLoading::GameModeLoading(GameCamera* rig) : GameMode(GameModeNumber::Loading, rig, true, false)
{
}

GameModeLoading::~GameModeLoading() = default;

bool GameModeLoading::SetData(GameModeData& data)
{
    GameModeLoadingData* loading = data.AsLoadingData();
    data.Release();
    if (!loading)
        return false;
    m_data = std::make_unique<GameModeLoadingData>(*loading);
    m_kind = m_data->GetKind();
    return true;
}

bool GameModeLoading::SetSubState(int16_t kind)
{
    m_kind = kind;
    return true;
}

void GameModeLoading::OnEnter()
{
    GameMode::OnEnter();
    m_kind = m_data ? m_data->GetKind() : 0;
    m_error = 0;
    m_nextStep = 0;
    m_yieldRequested = false;
    const auto found = StepTable().find(m_kind);
    m_steps = found != StepTable().end() ? &found->second : nullptr;
    m_finished = m_data == nullptr;
    if (m_data)
        QM_LOG(General, u"Loading: work of kind %d begins", static_cast<int32_t>(m_kind));
}

void GameModeLoading::OnExit(int32_t next)
{
    // The payload stays: a new load into the running loading mode hands it over before this
    // exit, and the next entry works on it.
    m_steps = nullptr;
    m_finished = true;
    GameMode::OnExit(next);
}

void GameModeLoading::ApplyLodSettings()
{
    GameMode::ApplyLodSettings();
    ILodRecycler::Get().SetRawDistances(true);
}

void GameModeLoading::Update(float frameSeconds)
{
    if (m_finished)
        return;
    if (!m_steps || m_nextStep >= m_steps->size())
    {
        Finish(0);
        return;
    }
    const int32_t result = (*m_steps)[m_nextStep](*this, frameSeconds);
    if (result == Again)
        return;
    if (result == Done)
    {
        ++m_nextStep;
        if (m_nextStep >= m_steps->size())
            Finish(0);
        return;
    }
    Finish(result);
}

void GameModeLoading::Finish(int32_t error)
{
    m_finished = true;
    m_error = error;
    if (error == 0)
        QM_LOG(General, u"Loading: work of kind %d finished", static_cast<int32_t>(m_kind));
    else
    {
        QM_LOG(Error, u"Loading: work of kind %d failed with error %d", static_cast<int32_t>(m_kind), error);
        GUI::DialogBoxDescription dialog;
        if (const char16_t* known = ErrorText(error))
            dialog.text = known;
        else
            dialog.text.Format(u"ERROR %d", error);
        Client::GetModuleServices().ShowDialogBox(dialog);
    }
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (app && m_returnMode >= 0)
        app->RequestGameMode(m_returnMode, 0, nullptr);
}
