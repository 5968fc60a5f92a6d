// The game layer as the command sets see it: the clock of the game layer, objects by id through the
// typed lookups, and the AI master's script trace.
#include "client/CClientExoApp.h"

#include "client/IGameArea.h"
#include "script/vm/CVirtualMachine.h"
#include "world/core/CGameObject.h"

uint32_t CClientExoApp::GetTickCount()
{
    return Client::GetTickCount();
}

bool CClientExoApp::DescribeObject(int32_t objectId, ScriptObjectDescription& out)
{
    CGameObject* object = GetGameObject(objectId);
    if (!object)
        return false;
    out = ScriptObjectDescription{};
    out.objectType = static_cast<int32_t>(object->GetObjectType());
    out.placed = GetCCObjectByObjectId(objectId) != nullptr;
    // Tags and names belong to the placed objects; the base object has neither, so both stay empty
    // until the object layer answers for them.
    return true;
}

void CClientExoApp::TraceScriptStarted(const YDBase::YDString& scriptName)
{
    if (m_aiMaster)
        m_aiMaster->TraceScript(scriptName);
}

bool CClientExoApp::RunClientScript(const YDBase::YDString& name)
{
    CVirtualMachine* machine = GetClientVirtualMachine();
    if (!machine)
        return false;
    // The caller's id is the player creature and the second context value its area; client
    // scripts answer to no event, hence -1.
    return machine->RunScriptEvent(name, GetPlayerCreatureId(), GetPlayerAreaId(), -1) == 1;
}

void CClientExoApp::ResnapAreaCreatures(Client::IGameArea* area)
{
    Client::IPathfinder* pathfinder = m_pathfinder;
    if (!area || !pathfinder)
        return;
    YDBase::YDDynArray<ObjectId> creatures;
    area->GetCreatureIds(creatures);
    for (int32_t i = 0; i < creatures.Size(); ++i)
        pathfinder->SnapCreatureToGrid(creatures[i]);
}

void CClientExoApp::InvalidatePlayerAreaRooms()
{
    if (Client::IGameArea* area = GetPlayerArea())
        area->InvalidateRoomRenderStates();
}
