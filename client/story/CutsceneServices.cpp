#include "client/story/CutsceneServices.h"

#include "base/app/YDWinApp.h"
#include "client/GameModeData.h"

namespace
{
CutsceneServices* g_installed = nullptr;
}

CutsceneServices& CutsceneServices::Get()
{
    static CutsceneServices defaults;
    return g_installed ? *g_installed : defaults;
}

CutsceneServices* CutsceneServices::Install(CutsceneServices* services)
{
    CutsceneServices* previous = g_installed;
    g_installed = services;
    return previous;
}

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

bool CutsceneServices::ReplaceActor(const YDBase::YDString&, ObjectId, int32_t)
{
    return false;
}
