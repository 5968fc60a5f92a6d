/*
 * Default answers for starting a cutscene when no player is installed: loading and actor binding
 * fail, while the mode data and the mode request still work through the application's objects.
 */
#include "client/story/CutsceneServices.h"

#include "base/app/YDWinApp.h"
#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"

bool CutsceneServices::Load(const YDBase::YDString&, YDBase::YDString&)
{
    return false;
}

bool CutsceneServices::AreCutscenesDisabled()
{
    const YDWinApp* app = YDWinApp::Get();
    return app && app->AreCutscenesDisabled();
}

std::unique_ptr<GameModeCutsceneData> CutsceneServices::CreateModeData(const YDBase::YDString& name)
{
    return std::make_unique<GameModeCutsceneData>(name);
}

std::unique_ptr<GameModeCutsceneData> GameModeCutsceneData::Create(const YDBase::YDString& name)
{
    std::unique_ptr<GameModeCutsceneData> data = CutsceneServices::Get().CreateModeData(name);
    // Data that holds no cutscene is destroyed here, so a caller gets either null or data with a
    // cutscene.
    if (!data || !data->GetCutscene())
        return nullptr;
    return data;
}

bool CutsceneServices::RequestCutsceneMode(std::unique_ptr<GameModeCutsceneData> data)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    if (!modes || !data)
        return false;
    // release() ends the unique_ptr's ownership in the call itself; on the early return above, the
    // data is still freed here.
    modes->SetGameMode(GameModeNumber::Cutscene, 1, data.release());
    return true;
}

bool CutsceneServices::ReplaceActor(const YDBase::YDString&, ObjectId, int32_t)
{
    return false;
}
