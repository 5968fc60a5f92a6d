/*
 * Answers the AI masters' questions from the client application, which is fetched anew on each
 * call, so nothing here holds on to it. Without an application the lookups give null, the game
 * counts as not paused and the mode is -1.
 */
#include "script/ai/GameLayerAIWorld.h"

#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "world/core/CGameObject.h"

namespace AI
{
namespace
{
IAIObject* CrossCast(CGameObject* object)
{
    return dynamic_cast<IAIObject*>(object);
}

IAIEventOwner* AsEventOwner(CGameObject* object)
{
    if (!object)
        return nullptr;
    // The type is tested before the cast, so another kind of object is refused even if it
    // implements IAIEventOwner.
    const GameObjectType type = object->GetObjectType();
    if (type != GameObjectType::Area && type != GameObjectType::Module)
        return nullptr;
    return dynamic_cast<IAIEventOwner*>(object);
}
}

GameLayerAIWorld::GameLayerAIWorld(PlacedObjectCast cast) : m_cast(cast ? cast : &CrossCast) {}

YD::WorldTimer* GameLayerAIWorld::GetWorldTimer()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetWorldTimer() : nullptr;
}

bool GameLayerAIWorld::IsPaused()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->IsPaused();
}

int32_t GameLayerAIWorld::GetGameMode()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameMode() : -1;
}

IAIObject* GameLayerAIWorld::GetAIObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CGameObject* object = app ? app->GetGameObject(id) : nullptr;
    // The cast is not called for an id that finds no object, so a cast handed in need not handle
    // null.
    return object ? m_cast(object) : nullptr;
}

const uint64_t* GameLayerAIWorld::GetObjectChangeCounter()
{
    // The address is returned, not the value, so a caller can keep it and read the current count.
    return &CGameObjectArray::GetObjectChangeCount();
}

IAIEventOwner* GameLayerAIWorld::GetEventOwner(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? AsEventOwner(app->GetGameObject(id)) : nullptr;
}

IAIEventOwner* GameLayerAIWorld::GetPlayerArea()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? AsEventOwner(app->GetGameObject(app->GetPlayerAreaId())) : nullptr;
}

IAIEventOwner* GameLayerAIWorld::GetModule()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? AsEventOwner(app->GetGameObject(app->GetModuleId())) : nullptr;
}

CVirtualMachine* GameLayerAIWorld::GetGameMachine()
{
    return CClientExoApp::GetVirtualMachine();
}

CVirtualMachine* GameLayerAIWorld::GetClientMachine()
{
    return CClientExoApp::GetClientVirtualMachine();
}
}
