/*
 * Forwards what placed objects ask for to the systems that hold the answer: effects to the holder
 * or the effects manager, update lists and AI levels to their masters, camera, party and time
 * scale to the client application, animation rows to the rules tables. The application is fetched
 * anew on each call and nothing is cached here, so the calls follow whatever is running at that
 * moment. Where the application or one of its controllers is absent, queries give a neutral answer
 * and requests are dropped.
 */
#include "world/objects/WorldObjectServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "resources/rules/CRules.h"
#include "script/ai/CServerAIMaster.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/CCParty.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int32_t AnimationRulesTable = 0;
// These two columns are addressed by their 32-bit key directly, in the place where Crc32Wide gives
// the key of a named column.
constexpr uint32_t NextAnimationColumn = 0xFFC372E7u;
constexpr uint32_t FallbackAnimationColumn = 0xC47761F2u;
}

bool WorldObjectServices::ApplyEffect(SEffectsHolder& holder, CGameEffect* effect)
{
    // Ownership passes with the call, before the holder decides. Even after false the caller must
    // neither delete nor use the effect.
    return holder.ApplyEffect(std::unique_ptr<CGameEffect>(effect));
}

void WorldObjectServices::RemoveAllEffects(SEffectsHolder& holder)
{
    holder.RemoveEffectsOnDestroy();
}

void WorldObjectServices::ReapplyEffects(SEffectsHolder& holder, int32_t mode)
{
    // Any mode other than 0 counts as 1.
    holder.ResumeEffects(mode != 0);
}

void WorldObjectServices::RemoveClassifiedEffects(SEffectsHolder& holder)
{
    holder.RemoveClassifiedEffects();
}

void WorldObjectServices::RemoveEffects(SEffectsHolder& holder, int32_t type, int32_t durationType)
{
    // Each pair is a test and the value it compares with; type and duration type travel together
    // in one request.
    GetEffectsManager()->RemoveEffects(holder, {{&EffectHasType, type}, {&EffectHasDurationType, durationType}}, true);
}

void WorldObjectServices::AddToUpdateList(ObjectId id)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without an application or a master the request is dropped, not queued: an object added too
    // early is not picked up when a master appears later.
    if (Client::IPerFrameAI* master = app ? app->GetPerFrameAI() : nullptr)
        master->AddObject(id);
}

void WorldObjectServices::RemoveFromUpdateList(ObjectId id)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (Client::IPerFrameAI* master = app ? app->GetPerFrameAI() : nullptr)
        master->RemoveObject(id);
}

void WorldObjectServices::SetAILevel(AI::IAIObject& object, int32_t level)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // The levels belong to the concrete CServerAIMaster, so the cast decides: a master of another
    // class gives null and the level is not set.
    if (auto* master = app ? dynamic_cast<AI::CServerAIMaster*>(app->GetAIMaster()) : nullptr)
        master->SetObjectAILevel(&object, level);
}

void WorldObjectServices::RemoveFromAILevels(AI::IAIObject& object)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (auto* master = app ? dynamic_cast<AI::CServerAIMaster*>(app->GetAIMaster()) : nullptr)
        master->RemoveObject(&object);
}

int32_t WorldObjectServices::GetGameMode()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameMode() : 0;
}

bool WorldObjectServices::IsPerceptionAllowed()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    return !modes || modes->AllowsPerception();
}

int32_t WorldObjectServices::GetFrameMilliseconds()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Rounds instead of cutting off: a frame of 1/60 second is 16.67 and gives 17, where a plain
    // cast would give 16. A frame under half a millisecond gives 0, so callers must not divide by
    // the result.
    return app ? static_cast<int32_t>(std::lround(app->GetWorldFrameTime() * 1000.0f)) : 0;
}

ObjectId WorldObjectServices::GetPlayerCreatureId()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

ObjectId WorldObjectServices::GetPartyFocusCreatureId()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? party->GetFocusCreatureId() : InvalidObjectId;
}

bool WorldObjectServices::IsObjectInCurrentScene(ObjectId id)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->IsObjectInScene(id);
}

void WorldObjectServices::KeepInCameraView(ObjectId id, bool keep)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    // Taking an object off needs the controller as well; without one both directions do nothing.
    if (!controller)
        return;
    if (keep)
        controller->AddCameraKeptInView(id);
    else
        controller->RemoveCameraKeptInView(id);
}

void WorldObjectServices::RequestCameraFollowEase(float seconds)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGameModeController* controller = app ? app->GetGameModeController() : nullptr)
        controller->RequestCameraFollowEase(seconds);
}

void WorldObjectServices::AddDeathblowCreature(ObjectId id)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->AddTimeScaleRequester(id);
}

void WorldObjectServices::RemoveDeathblowCreature(ObjectId id)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->RemoveTimeScaleRequester(id);
}

void WorldObjectServices::BlendTimeScale(float target, float seconds, ObjectId requester)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetTimeScale(target, seconds, requester);
}

void WorldObjectServices::OnPlayerMoved(const Math::Vector3f& position)
{
    // Goes straight to the graphics service, so unlike the camera calls it does not depend on the
    // client application.
    Ydrin::GetGraphics().SetSceneReferencePoint(position.x, position.y, position.z, 1.0f);
}

bool WorldObjectServices::GetCameraPosition(Math::Vector3f& out)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CameraPose* camera = app ? app->GetActiveCamera() : nullptr;
    // On false `out` keeps what the caller had in it.
    if (!camera)
        return false;
    out = camera->position;
    return true;
}

bool WorldObjectServices::IsInputActionActive(int32_t action)
{
    return Ydrin::GetInput().IsActionActive(action);
}

bool WorldObjectServices::GetAnimationRow(uint32_t animation, AnimationRow& out)
{
    const CRules* rules = CRules::GetInstance();
    const auto row = static_cast<int32_t>(animation);
    // The row is looked up before any cell is read, which is what leaves `out` untouched when the
    // answer is false.
    if (!rules || rules->Get2DARowIndex(AnimationRulesTable, row) < 0)
        return false;
    // A missing cell keeps the row's default.
    rules->Get2DAInt(AnimationRulesTable, row, Crc32Wide(u"type"), out.type);
    rules->Get2DAInt(AnimationRulesTable, row, Crc32Wide(u"state"), out.state);
    rules->Get2DAInt(AnimationRulesTable, row, NextAnimationColumn, out.next);
    rules->Get2DAInt(AnimationRulesTable, row, FallbackAnimationColumn, out.fallback);
    return true;
}
