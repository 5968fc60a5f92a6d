#include "gui/screens/ProgramFloatyWorld.h"

#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "gamemodes/OnScreenTests.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "gui/screens/FloatyManager.h"
#include "platform/flash/GFx.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
GUI::ScaleformMovie* FindFloatyLayerMovie()
{
    GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance();
    return movies ? movies->FindMovie(YDBase::YDString(u"FloatyLayer")) : nullptr;
}
}

void ProgramFloatyWorld::BeginFrame()
{
    m_hasCamera = OnScreen::GetActiveCamera(m_camera);
}

CCObject* ProgramFloatyWorld::FindObject(ObjectId id)
{
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCCObject() : nullptr;
}

bool ProgramFloatyWorld::FindTarget(ObjectId id, FloatyTarget& out)
{
    CCObject* object = FindObject(id);
    if (!object)
        return false;
    out.position = object->GetPositionValue();
    out.headHeight = object->GetHeadHeight();
    // Placed objects keep no location object of their own, so nothing holds a floaty back.
    out.locationReady = true;
    out.isCreature = object->AsCreature() != nullptr;
    return true;
}

bool ProgramFloatyWorld::ReadCreature(ObjectId id, FloatyCreature& out)
{
    CCObject* object = FindObject(id);
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    if (!creature)
        return false;
    out.hostile = creature->IsHostile();
    out.inParty = creature->IsInParty();
    out.dead = creature->IsDead();
    out.rank = creature->GetRank();
    out.stateRecordActive = CreatureServices::Get().IsStateRecordActive(id);
    if (const CCCreatureStats* stats = creature->GetStats())
    {
        out.currentHealth = stats->GetProperties().GetPropertyCurrent(CCCreatureStats::HealthProperty);
        out.totalHealth = stats->GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty);
        out.statsFlag = stats->ClassHasMana();
    }
    // Reading the record must not make one: it is published once made.
    if (creature->HasActionProgress())
    {
        const ActionProgress& progress = creature->GetActionProgressRecord();
        out.actionProgress = progress.GetValue();
        out.actionFlag = progress.GetFlag();
    }
    return true;
}

YDBase::YDString ProgramFloatyWorld::GetDisplayName(ObjectId id)
{
    CCObject* object = FindObject(id);
    if (!object)
        return {};
    const YDBase::YDString& name = object->GetName().GetText();
    return name.empty() ? object->GetTag() : name;
}

bool ProgramFloatyWorld::GetIndicatorPosition(ObjectId id, int32_t& x, int32_t& y)
{
    CCObject* object = FindObject(id);
    float fx = 0.0f;
    float fy = 0.0f;
    if (!object || !object->GetScreenPosition(fx, fy) || !std::isfinite(fx) || !std::isfinite(fy))
        return false;
    constexpr float Limit = 1.0e9f;
    x = static_cast<int32_t>(std::fmax(-Limit, std::fmin(Limit, fx)));
    y = static_cast<int32_t>(std::fmax(-Limit, std::fmin(Limit, fy)));
    return true;
}

bool ProgramFloatyWorld::GetCameraPosition(Math::Vector3f& out)
{
    if (!m_hasCamera)
        return false;
    out = m_camera.position;
    return true;
}

void ProgramFloatyWorld::ScaleToStage(const Graphics::PinholeCamera& camera, int32_t stageWidth,
                                      int32_t stageHeight, float& x, float& y)
{
    if (stageWidth <= 0 || stageHeight <= 0 || camera.viewportWidth <= 0 || camera.viewportHeight <= 0)
        return;
    x = x / static_cast<float>(camera.viewportWidth) * static_cast<float>(stageWidth);
    y = y / static_cast<float>(camera.viewportHeight) * static_cast<float>(stageHeight);
}

bool ProgramFloatyWorld::ProjectToStage(const Math::Vector3f& point, float& x, float& y)
{
    int32_t px = 0;
    int32_t py = 0;
    if (!m_hasCamera || !m_camera.Project(point, px, py))
        return false;
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    const FloatyManager& manager = FloatyManager::GetInstance();
    ScaleToStage(m_camera, manager.GetStageWidth(), manager.GetStageHeight(), x, y);
    return true;
}

bool ProgramFloatyWorld::IsLineClear(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groups)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IWorldQuery* query = app ? app->GetWorldQuery() : nullptr;
    return query && query->RayTest(from, to, groups);
}

int32_t ProgramFloatyWorld::GetGameMode()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    return modes ? modes->GetCurrentGameMode() : -1;
}

bool ProgramFloatyWorld::ShowsPartyOffscreenIndicators()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    return modes && modes->ShowsPartyOffscreenIndicators();
}

bool ProgramFloatyWorld::IsFloatyLayerLoaded()
{
    return FindFloatyLayerMovie() != nullptr;
}

void ProgramFloatyWorld::UpdateActionBar(int32_t id, float progress, bool flag)
{
    if (GUI::ScaleformMovie* movie = FindFloatyLayerMovie())
    {
        const KitValue args[3] = {KitValue::Number(id), KitValue::Number(progress), KitValue::Bool(flag)};
        movie->Invoke("FloatyLayer.UpdateActionBarFloatyData", nullptr, args, 3);
    }
}

void ProgramFloatyWorld::SetFloatyPosition(int32_t id, float x, float y, float depth)
{
    if (GUI::ScaleformMovie* movie = FindFloatyLayerMovie())
    {
        const KitValue args[4] = {KitValue::Number(id), KitValue::Number(x), KitValue::Number(y),
                                  KitValue::Number(depth)};
        movie->Invoke("FloatyLayer.SetFloatyPosition", nullptr, args, 4);
    }
}

void ProgramFloatyWorld::UpdateDebugText(int32_t id, const YDBase::YDString& text)
{
    if (GUI::ScaleformMovie* movie = FindFloatyLayerMovie())
    {
        // The text goes as a value, never as a format.
        const KitValue args[2] = {KitValue::Number(id), KitValue::Wide(text.c_str())};
        movie->Invoke("FloatyLayer.UpdateDebugWorldSpaceTextFloatyData", nullptr, args, 2);
    }
}
